#include "rooms/history_view.h"

#include <wx/dcclient.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>

#include "rooms/chat_line.h"
#include "shell/event_slot.h"

namespace qm {
namespace {

class HistoryView final : public wxHtmlWindow {
  public:
    explicit HistoryView(wxWindow* parent)
        : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       wxSUNKEN_BORDER | wxHW_SCROLLBAR_AUTO, "htmlWindow") {}

    bool SetPage(const wxString& source) override {
        source_ = source.utf8_string();
        block_ = nullptr;  // the page's cells are made anew
        return wxHtmlWindow::SetPage(source);
    }

    // Adds one line to the page's text, `html` followed by "<br>", and parses it alone into
    // cells that join the page after its last line; then lays the page out again and scrolls.
    // A line break closes the toolkit's current block of a line and opens the next one at least
    // a text line high, which the following line fills; so the line is parsed as "<br>" then
    // `html`, which gives it the block and the place that parsing the whole page would give it.
    // Lines are kept in groups of kBlockLines under the page's container, so a layout visits
    // the groups and the lines of the last group only: a group whose lines did not change keeps
    // its layout at an unchanged width.
    void append(const std::string& html) {
        source_ += html;
        source_ += "<br>";
        if (!m_Cell) {  // no page yet: the toolkit's own way
            wxHtmlWindow::SetPage(wxString::FromUTF8(source_));
            return;
        }
        wxClientDC dc(this);
        dc.SetMapMode(wxMM_TEXT);
        m_Parser->SetDC(&dc);
        auto* line =
            static_cast<wxHtmlContainerCell*>(m_Parser->Parse(wxString::FromUTF8("<br>" + html)));
        m_Parser->SetDC(nullptr);
        if (!block_ || blockLines_ == kBlockLines) {
            block_ = new wxHtmlContainerCell(m_Cell);  // joins the page as its last group
            blockLines_ = 0;
        }
        block_->InsertCell(line);
        ++blockLines_;
        m_Cell->SetAlignHor(m_Cell->GetAlignHor());  // the page's own layout is out of date
        CreateLayout();
        Refresh();
    }

    const std::string& source() const { return source_; }

  private:
    static constexpr int kBlockLines = 64;
    std::string source_;
    wxHtmlContainerCell* block_ = nullptr;  // the last block of lines; owned by the page
    int blockLines_ = 0;
};

}  // namespace

wxHtmlWindow* createHtmlView(wxWindow* parent) {
    auto* view = new HistoryView(parent);
    view->SetPage(wxString::FromUTF8(kHistoryStart.data(), kHistoryStart.size()));
    return view;
}

void onLinkClicked(wxHtmlWindow& view, std::function<void(const std::string& href)> clicked) {
    setHandler(view, wxEVT_HTML_LINK_CLICKED, wxID_ANY, [clicked = std::move(clicked)](wxEvent& e) {
        const wxHtmlLinkInfo& link = static_cast<wxHtmlLinkEvent&>(e).GetLinkInfo();
        const wxMouseEvent* mouse = link.GetEvent();
        if (mouse && mouse->GetEventType() == wxEVT_LEFT_UP && clicked)
            clicked(link.GetHref().utf8_string());
    });
}

void appendLine(wxHtmlWindow& view, std::string_view line) {
    const std::string html = linkify(line);
    if (auto* history = dynamic_cast<HistoryView*>(&view))
        history->append(html);
    else
        view.AppendToPage(wxString::FromUTF8(html + "<br>"));
    view.Scroll(0, view.GetVirtualSize().GetHeight());
}

std::string pageSource(const wxHtmlWindow& view) {
    if (auto* history = dynamic_cast<const HistoryView*>(&view)) return history->source();
    return view.GetParser()->GetSource()->utf8_string();
}

}  // namespace qm
