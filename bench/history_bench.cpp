// Appending chat lines with links to one room page's history view, as a long chat goes on: the
// cost of one more line in a view that already holds 100, 2,000 or 10,000 lines, the repaint of
// the view included. The toolkit's own append, which parses the whole page again for each line,
// is measured beside it at the smaller sizes as the reference. Run under an X server (Xvfb).

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/init.h>

#include <string>

#include "rooms/chat_line.h"
#include "rooms/history_view.h"
#include "rooms/line_template.h"

namespace {

wxFrame* frame = nullptr;

std::string chatLine(std::int64_t n) {
    return qm::fillTemplate(
        qm::escapeHtml("Visitor"),
        qm::escapeHtml("line " + std::to_string(n) + ": see https://shop.example.com/item?id=" +
                       std::to_string(n) + "&x=1 or www.example.org now"),
        "<font color=#7F0000>%n</font> %t");
}

// A fresh view on the frame holding `lines` lines already.
wxHtmlWindow* viewWith(std::int64_t lines, bool toolkitAppend) {
    frame->DestroyChildren();
    wxHtmlWindow* view = qm::createHtmlView(frame);
    frame->SendSizeEvent();
    for (std::int64_t i = 0; i < lines; ++i) {
        if (toolkitAppend)
            view->AppendToPage(wxString::FromUTF8(qm::linkify(chatLine(i)) + "<br>"));
        else
            qm::appendLine(*view, chatLine(i));
    }
    view->Update();
    return view;
}

void appendLine(benchmark::State& state) {
    wxHtmlWindow* view = viewWith(state.range(0), false);
    std::int64_t n = state.range(0);
    for (auto _ : state) {
        qm::appendLine(*view, chatLine(n++));
        view->Update();
    }
}
BENCHMARK(appendLine)
    ->ArgName("lines")
    ->Arg(100)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void toolkitAppendToPage(benchmark::State& state) {
    wxHtmlWindow* view = viewWith(state.range(0), true);
    std::int64_t n = state.range(0);
    for (auto _ : state) {
        view->AppendToPage(wxString::FromUTF8(qm::linkify(chatLine(n++)) + "<br>"));
        view->Update();
    }
}
BENCHMARK(toolkitAppendToPage)
    ->ArgName("lines")
    ->Arg(100)
    ->Arg(500)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    frame = new wxFrame(nullptr, wxID_ANY, "history", wxDefaultPosition, wxSize(710, 400));
    frame->Show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    frame->Destroy();
    wxEntryCleanup();
    return 0;
}
