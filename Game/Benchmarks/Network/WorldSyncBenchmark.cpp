// A game on "vask2.qmp" hosted in this process with ten players: the game's own client behind a
// relay on loopback, three scripted players below it in the list and six above. The scripted
// players turn and shoot all the time; every few seconds one below the own client leaves (so its
// number moves down) and comes back above it, and now and then one throws a grenade. For the
// case's length a twentieth of the server's datagrams to the own client are lost at random, then
// none. Measured:
//   converged_s     from the end of the loss until the client's four lists equal the server's
//                   for good: the end of the last difference longer than a tick's datagrams take
//                   to be handled (the play goes on for 10 s after the loss)
//   in_step         the share of the loss's frames at which they were equal, and of each list
//   camera_off      frames at which the camera was not on the own player (its id not its slot, or
//                   its eye not where the server's player stands), of frames; camera_off_ms the
//                   longest such stretch (a frame or two is the time a tick's datagrams take)
//   lost            datagrams to the client lost, of forwarded
//   requests        ready requests the client sent in the whole run, answers the answers it applied
//   departures      players below the own client that left during the loss
// The suite runs the 3-second case; the 30-second one is run by hand.

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Network/PacketBody.h"
#include "Network/RelayedGame.h"
#include "Platform/Clock/Clock.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageIds.h"
#include "System/Event/MessageListener.h"

namespace {

constexpr double LOSS = 0.05;
// How long the run goes on after the loss, with the same play.
constexpr double AFTER_LOSS = 10.0;
// A difference of the lists this short is the time a tick's datagrams take to be handled.
constexpr double LAG_LIMIT = 0.05;
constexpr double DEPARTURE_PERIOD = 4.0;
constexpr double GRENADE_PERIOD = 2.5;
constexpr double SHOT_PERIOD = 0.05;
constexpr double REJOIN_DELAY = 1.0;

double Seconds(int64_t from, int64_t to) {
    return static_cast<double>(to - from) / static_cast<double>(Platform::PerformanceFrequency());
}

// Counts the answers the client takes.
class AnswerCount : public MessageListener {
public:
    AnswerCount() { handlers.Bind(MSG_NET_WORLD, &AnswerCount::Count); }
    void Count(const Message&) { ++count; }
    size_t Take() {
        ProcessQueue();
        return count;
    }

private:
    size_t count = 0;
    BoundHandlers<AnswerCount> handlers{*this, *this};
};

void BM_FivePercentLossToOneClient(benchmark::State& state) {
    const double lossSeconds = static_cast<double>(state.range(0));
    for (auto _ : state) {
        RelayedGame game;
        std::vector<RelayedGame::Bot*> below;
        for (int i = 0; i < 3; ++i) {
            below.push_back(&game.AddBot("Below" + std::to_string(i)));
        }
        if (!game.JoinOwnClient()) {
            state.SkipWithError("the own client did not get into the game");
            return;
        }
        std::vector<RelayedGame::Bot*> above;
        for (int i = 0; i < 6; ++i) {
            above.push_back(&game.AddBot("Above" + std::to_string(i)));
        }
        AnswerCount answers;
        game.StepFor(1.0);
        const size_t answersBefore = answers.Take();
        const size_t requestsBefore = game.GetRelay().GetSentByClient(PKT_CLIENT_READY);

        std::mt19937 random(42);
        std::bernoulli_distribution lost(LOSS);
        bool lossy = true;
        game.GetRelay().SetFilter([&](const Packet&) { return lossy && lost(random); });
        const size_t forwardedBefore = game.GetRelay().GetForwarded();
        const int64_t start = Platform::PerformanceCounter();
        double nextShot = 0.0;
        double nextDeparture = DEPARTURE_PERIOD;
        double nextGrenade = GRENADE_PERIOD;
        double nextRejoin = -1.0;
        size_t shooter = 0;
        int departures = 0;
        int rejoined = 0;
        int lossFrames = 0;
        int inStepFrames = 0;
        std::array<int, ClientEntity::KIND_COUNT> kindInStepFrames{};
        FollowWatch watch;
        size_t dropped = 0;
        size_t forwarded = 0;
        // After the loss: since when the lists differ (negative: they are equal), and when the last
        // difference longer than a tick's datagrams take to be handled ended.
        double differentSince = -1.0;
        double lastLongDifferenceEnd = 0.0;
        game.StepUntil(
            [&] {
                const double now = Seconds(start, Platform::PerformanceCounter());
                if (lossy && now >= lossSeconds) {
                    lossy = false;
                    dropped = game.GetRelay().GetDropped();
                    forwarded = game.GetRelay().GetForwarded() - forwardedBefore;
                }
                if (now >= nextShot) {
                    RelayedGame::Bot& bot = *above[shooter++ % above.size()];
                    game.Turn(bot, 97);
                    game.Shoot(bot, 1.0f);
                    nextShot += SHOT_PERIOD;
                }
                if (now >= nextGrenade) {
                    RelayedGame::Bot& bot = *above[shooter % above.size()];
                    bot.peer.Send(BuildFloatPacket(PKT_GRENADE, 0, 0.5f), game.GetServer().GetAddress());
                    nextGrenade += GRENADE_PERIOD;
                }
                if (now >= nextDeparture) {
                    // One below leaves and comes back above; once all have gone, one above
                    // leaves and comes back.
                    RelayedGame::Bot* leaving = !below.empty() ? below.front() : above.front();
                    if (!below.empty()) {
                        below.erase(below.begin());
                        departures += lossy ? 1 : 0;
                    } else {
                        above.erase(above.begin());
                    }
                    game.Leave(*leaving);
                    nextDeparture += DEPARTURE_PERIOD;
                    nextRejoin = now + REJOIN_DELAY;
                }
                // A join runs frames of its own, which nothing watches: never with a departure.
                if (nextRejoin >= 0.0 && now >= nextRejoin) {
                    above.push_back(&game.AddBot("Back" + std::to_string(rejoined++)));
                    nextRejoin = -1.0;
                }
                watch.Look(game.CameraFollowsOwnPlayer());
                const RelayedGame::Lists server = game.ServerLists();
                const RelayedGame::Lists client = game.ClientLists();
                const bool equal = server == client;
                if (lossy) {
                    ++lossFrames;
                    inStepFrames += equal ? 1 : 0;
                    for (size_t kind = 0; kind < server.size(); ++kind) {
                        kindInStepFrames[kind] += server[kind] == client[kind] ? 1 : 0;
                    }
                }
                if (!equal && differentSince < 0.0) {
                    differentSince = now;
                } else if (equal && differentSince >= 0.0) {
                    if (!lossy && now - differentSince > LAG_LIMIT) {
                        lastLongDifferenceEnd = now - lossSeconds;
                    }
                    differentSince = -1.0;
                }
                return false;
            },
            lossSeconds + AFTER_LOSS);
        const double now = Seconds(start, Platform::PerformanceCounter());
        const bool converged = differentSince < 0.0 || now - differentSince <= LAG_LIMIT;
        const double convergedSeconds = lastLongDifferenceEnd;
        state.SetIterationTime(convergedSeconds);
        if (!converged) {
            state.SkipWithError("the client's lists did not come to equal the server's");
        }
        state.counters["converged_s"] = convergedSeconds;
        const auto share = [lossFrames](int frames) {
            return lossFrames > 0 ? static_cast<double>(frames) / static_cast<double>(lossFrames) : 0.0;
        };
        state.counters["in_step"] = share(inStepFrames);
        const char* const kindNames[] = {"players", "enemies", "level_objects", "projectiles"};
        for (size_t kind = 0; kind < kindInStepFrames.size(); ++kind) {
            state.counters[std::string("in_step_") + kindNames[kind]] = share(kindInStepFrames[kind]);
        }
        state.counters["camera_off"] = watch.GetFramesOff();
        state.counters["frames"] = watch.GetFrames();
        state.counters["camera_off_ms"] = watch.GetLongestOffSeconds() * 1000.0;
        state.counters["lost"] = static_cast<double>(dropped);
        state.counters["forwarded"] = static_cast<double>(forwarded);
        state.counters["requests"] =
            static_cast<double>(game.GetRelay().GetSentByClient(PKT_CLIENT_READY) - requestsBefore);
        state.counters["answers"] = static_cast<double>(answers.Take() - answersBefore);
        state.counters["departures"] = departures;
    }
}
BENCHMARK(BM_FivePercentLossToOneClient)->Arg(30)->Arg(3)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
