// A seller's busy day as the GUI thread sees it: 10,000 notifications (visitors arriving, offered,
// accepted, writing, billed, paying and leaving, colleagues joining and leaving), each handed to
// processNote on the GUI thread of the program's own main window, with the server's replies to
// the client's calls answered in between, as they would arrive. Reported: notifications per
// second, and the longest single notification (target: never over 16 ms, one frame), with its
// kind, also in the GUI thread's own CPU time (a loaded machine makes the thread wait for a core);
// and a table of the kinds. Six to ten visitors are there at any time; the seller closes each
// room's page once the room is over, so the notebook holds only the rooms of the moment.
// busyDay hands the notifications over back to back and never runs the event loop; busyDayPaced
// runs the real event loop and hands over one step of the day (one to three notifications) at
// each tick of a timer, so the GUI is idle between steps as in the program, where the session
// thread posts them; it also reports the longest pass of idle handlers (a spare room page is made
// there). Run under an X server: xvfb-run -a bench/dispatch_bench

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/program_actions.h"
#include "dispatch/process_note.h"
#include "platform/platform.h"
#include "rooms/room_page.h"
#include "session/engine_conn.h"
#include "shell/main_window.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Visitor {
    Id cliId, catId, entId;
    bool open = false;      // the room is open on this client
    std::vector<Id> bills;  // of an open room
};

class Day {
  public:
    explicit Day(GuiState& gui) : gui_(gui) {}

    // Signs in with two entities: 5 with two colleagues online, 6 where the seller is alone.
    void signIn() {
        send(UserSellers{1, {SelEntInfo{5, "Tea House", "Anna"}, SelEntInfo{6, "Books", "Anna"}}});
        for (Id ent : {5, 6})
            for (Id cat : {1, 2, 3})
                send(AddCategory{ent,
                                 {CatPathItem{100, 1, "Shop"},
                                  CatPathItem{cat, cat, "Desk " + std::to_string(cat)}}});
        send(PeerOnline{5, 7, "Boris"});
        send(PeerOnline{5, 8, "Clara"});
        notes_ = 0;
        times_.clear();
    }

    void run(int count) {
        while (notes_ < count) step();
    }
    void next() { step(); }

    double totalSeconds() const {
        double s = 0;
        for (const auto& t : times_) s += t.first;
        return s;
    }
    int notes() const { return notes_; }
    std::pair<double, std::size_t> longest() const {
        std::pair<double, std::size_t> worst{0, 0};
        for (const auto& t : times_) worst = std::max(worst, t);
        return worst;
    }
    int over(double seconds) const {
        return static_cast<int>(std::count_if(times_.begin(), times_.end(),
                                              [&](const auto& t) { return t.first > seconds; }));
    }
    double percentile(double p) const {
        std::vector<double> all;
        for (const auto& t : times_) all.push_back(t.first);
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[static_cast<std::size_t>(p * (all.size() - 1))];
    }
    double longestReply() const { return longestReply_; }
    // The longest notification counted in the GUI thread's own CPU time: what is left of the
    // longest one when the time the thread waited for a core on a loaded machine is taken out.
    double longestCpu() const { return longestCpu_; }

    // Per kind: count, mean and longest, in milliseconds.
    void printKinds() const {
        std::map<std::size_t, std::vector<double>> byKind;
        for (const auto& [seconds, kind] : times_) byKind[kind].push_back(seconds * 1000);
        std::printf("%5s %7s %9s %9s\n", "kind", "count", "mean_ms", "max_ms");
        for (const auto& [kind, ms] : byKind) {
            double sum = 0;
            for (double m : ms) sum += m;
            std::printf("%5zu %7zu %9.3f %9.3f\n", kind, ms.size(), sum / ms.size(),
                        *std::max_element(ms.begin(), ms.end()));
        }
    }

  private:
    // One notification, timed, then the replies the server sends to what it queued.
    void send(const SellerEvent& event) {
        const double cpuStart = threadCpuSeconds();
        const auto start = Clock::now();
        try {
            processNote(gui_, event);
        } catch (const std::exception&) {
        }
        const double took = std::chrono::duration<double>(Clock::now() - start).count();
        longestCpu_ = std::max(longestCpu_, threadCpuSeconds() - cpuStart);
        times_.emplace_back(took, event.index());
        ++notes_;
        answerCalls();
    }

    void answerCalls() {
        while (auto request = gui_.guiConn->connRequests.tryPop()) {
            auto* call = std::get_if<SendCall>(&*request);
            if (!call) continue;
            Members reply{{"time", Value(ValueInt{1})}};
            if (call->call.method == "sellerBillNew")
                reply.emplace_back("result", Value(ValueInt{1}));
            else
                reply.emplace_back("result", Value(ValueBool{true}));
            const auto start = Clock::now();
            try {
                matchReply(*gui_.guiConn, call->id, Return{Value(ValueStruct{std::move(reply)})});
            } catch (const std::exception&) {
            }
            longestReply_ = std::max(longestReply_,
                                     std::chrono::duration<double>(Clock::now() - start).count());
        }
    }

    Visitor* pick(bool open) {
        std::vector<Visitor*> some;
        for (auto& v : visitors_)
            if (v.open == open) some.push_back(&v);
        if (some.empty()) return nullptr;
        return some[std::uniform_int_distribution<std::size_t>(0, some.size() - 1)(rng_)];
    }

    void arrive() {
        Visitor v{nextCli_++,
                  std::uniform_int_distribution<Id>(1, 3)(rng_),
                  std::uniform_int_distribution<Id>(0, 1)(rng_) ? 5 : 6,
                  false,
                  {}};
        send(ClientOnline{v.cliId, v.catId, v.entId,
                          "visitor" + std::to_string(v.cliId) + "@mail.example"});
        visitors_.push_back(v);
        // Asks for a seller: in entity 6 the offer is accepted at once and the page opens with
        // the reply; in entity 5 a colleague or the seller takes it.
        send(Room{v.cliId, v.catId, v.entId, true, 0, {}, {}});
        if (v.entId == 6) {
            visitors_.back().open = true;
        } else if (std::uniform_int_distribution<int>(0, 2)(rng_) == 0) {
            send(RoomPeerAccepted{0, v.cliId, v.catId, v.entId, 7});
        } else {
            send(Room{v.cliId, v.catId, v.entId, false, 0, {1}, {}});
            visitors_.back().open = true;
        }
    }

    void write(Visitor& v) {
        const std::string text =
            "Hello, line " + std::to_string(notes_) +
            " about https://shop.example.com/item?id=" + std::to_string(notes_) + " & <tea>";
        switch (std::uniform_int_distribution<int>(0, 3)(rng_)) {
            case 0:
                send(PeerMessage{0, v.cliId, v.catId, v.entId, 7, text, false});
                break;
            case 1:
                send(HistoryMessage{0, v.cliId, v.catId, v.entId, 7, "Boris@x", text, false});
                break;
            default:
                send(ClientMessage{0, v.cliId, v.catId, v.entId, text});
                break;
        }
    }

    void bill(Visitor& v) {
        if (v.bills.empty() || std::uniform_int_distribution<int>(0, 2)(rng_) == 0) {
            const Id id = nextBill_++;
            v.bills.push_back(id);
            send(PeerNewBill{0, v.cliId, v.catId, v.entId, 7, id, 9.5, "cc", "Green tea", "250 g"});
            return;
        }
        const Id id =
            v.bills[std::uniform_int_distribution<std::size_t>(0, v.bills.size() - 1)(rng_)];
        switch (std::uniform_int_distribution<int>(0, 3)(rng_)) {
            case 0:
                send(ClientClaimedBill{0, v.cliId, v.catId, v.entId, id, "card 4242"});
                break;
            case 1:
                send(PeerDoneBill{0, v.cliId, v.catId, v.entId, 7, id});
                break;
            case 2:
                send(BillInfo{
                    v.cliId, v.catId, v.entId, id, "claimed", 9.5, "cc", "Green tea", "", {}});
                break;
            default:
                send(ClientCancelledBill{0, v.cliId, v.catId, v.entId, id});
                break;
        }
    }

    void leave(std::size_t index) {
        const Visitor v = visitors_[index];
        visitors_.erase(visitors_.begin() + static_cast<long>(index));
        PageCell page;
        if (auto* open = roomOf(v); open && open->roomGui.pageCell) page = *open->roomGui.pageCell;
        send(RoomClientClosed{0, v.cliId, v.catId, v.entId});
        send(ClientOffline{0, v.cliId, v.catId, v.entId});
        // The seller closes the finished room's page.
        if (page) removeRoomPage(gui_, page);
    }

    const RoomOpen* roomOf(const Visitor& v) {
        const auto& ents = (*gui_.guiSession)->sessEntities;
        auto e = ents.find(v.entId);
        if (e == ents.end()) return nullptr;
        auto c = e->second->entClients.find(ClientKey{v.cliId, v.catId});
        if (c == e->second->entClients.end()) return nullptr;
        return std::get_if<RoomOpen>(c->second.cliRoom.get());
    }

    void step() {
        const int roll = std::uniform_int_distribution<int>(0, 99)(rng_);
        if (visitors_.size() < 6 || (roll < 8 && visitors_.size() < 10)) return arrive();
        if (roll < 14)
            return leave(std::uniform_int_distribution<std::size_t>(0, visitors_.size() - 1)(rng_));
        Visitor* open = pick(true);
        if (roll < 20 && open) {
            send(roll % 2 ? SellerEvent{RoomPeerJoined{0, open->cliId, open->catId, open->entId, 8}}
                          : SellerEvent{RoomPeerLeft{0, open->cliId, open->catId, open->entId, 8}});
            return;
        }
        if (roll < 35 && open) return bill(*open);
        if (open) return write(*open);
        arrive();
    }

    GuiState& gui_;
    std::mt19937 rng_{20261212};
    std::vector<Visitor> visitors_;
    Id nextCli_ = 1000;
    Id nextBill_ = 1;
    int notes_ = 0;
    std::vector<std::pair<double, std::size_t>> times_;  // seconds, kind
    double longestReply_ = 0;
    double longestCpu_ = 0;
};

// The idle passes of the event loop: how many, and the longest, in seconds.
struct IdlePasses {
    int count = 0;
    double longest = 0;
};
IdlePasses idlePasses;

class BenchApp : public wxApp {
  public:
    bool ProcessIdle() override {
        const auto start = Clock::now();
        const bool more = wxApp::ProcessIdle();
        ++idlePasses.count;
        idlePasses.longest = std::max(
            idlePasses.longest, std::chrono::duration<double>(Clock::now() - start).count());
        return more;
    }
};

// Runs the day: back to back without the event loop when `tickMs` is 0, else one step at each
// tick of a timer in the real event loop.
void runDay(benchmark::State& state, int tickMs) {
    const int count = static_cast<int>(state.range(0));
    // Attention and sounds are counted at the platform seam: the window manager's and the audio
    // output's work is theirs, not the GUI thread's.
    int attention = 0, sounds = 0;
    Platform counted = platform();
    counted.appActive = [] { return false; };
    counted.requestAttention = [&](wxTopLevelWindow&) { ++attention; };
    counted.playSound = [&](const std::string&) { ++sounds; };
    PlatformSwap swap(counted);
    for (auto _ : state) {
        GuiActions actions = programActions();
        actions.runUpdateCheck = nullptr;
        MainFrame* frame = mainWindow(actions);
        Day day(frame->gui());
        day.signIn();
        idlePasses = {};
        if (tickMs == 0) {
            day.run(count);
        } else {
            wxGUIEventLoop loop;
            wxTimer timer;
            timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
                if (day.notes() < count) return day.next();
                timer.Stop();
                loop.Exit();
            });
            timer.Start(tickMs);
            loop.Run();
            state.counters["idle_passes"] = idlePasses.count;
            state.counters["longest_idle_ms"] = idlePasses.longest * 1000;
        }
        const auto [worst, kind] = day.longest();
        state.counters["notes_per_s"] = day.notes() / day.totalSeconds();
        state.counters["longest_ms"] = worst * 1000;
        state.counters["longest_cpu_ms"] = day.longestCpu() * 1000;
        state.counters["longest_kind"] = static_cast<double>(kind);
        state.counters["over_16ms"] = day.over(0.016);
        state.counters["p99_ms"] = day.percentile(0.99) * 1000;
        state.counters["median_ms"] = day.percentile(0.5) * 1000;
        state.counters["longest_reply_ms"] = day.longestReply() * 1000;
        state.counters["attention"] = attention;
        state.counters["sounds"] = sounds;
        state.counters["pages_left"] = static_cast<double>(frame->gui().roomBook->GetPageCount());
        day.printKinds();
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
void busyDay(benchmark::State& state) { runDay(state, 0); }
void busyDayPaced(benchmark::State& state) { runDay(state, static_cast<int>(state.range(1))); }

BENCHMARK(busyDay)->ArgName("notes")->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(busyDayPaced)
    ->ArgNames({"notes", "tick_ms"})
    ->Args({10000, 10})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm

int main(int argc, char** argv) {
    wxApp::SetInstance(new qm::BenchApp);
    if (!wxEntryStart(argc, argv)) return 1;
    wxTheApp->CallOnInit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}
