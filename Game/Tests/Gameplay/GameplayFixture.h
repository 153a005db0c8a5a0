#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Network/GameObject.h"
#include "Network/NetworkTestSupport.h"
#include "Network/PacketBody.h"
#include "Network/Server.h"
#include "Network/ServerEntityManager.h"
#include "Support/AppCore.h"
#include "Support/ConsoleRecorder.h"
#include "Support/DrivenClock.h"
#include "Support/TestSupport.h"

// A hosted game on loopback: the server runs a shipped level (or none) in a temporary working
// directory, with its real physics scene, and scripted peers join it by the packet format.
class GameplayTest : public ::testing::Test {
public:
    // A client the test speaks for: its socket, its slot and what it received.
    struct Player {
        Peer peer;
        int slot = -1;
        std::vector<Packet> received;
    };

protected:
    void SetUp() override;
    void TearDown() override;

    // Copies the shipped level into the working directory under the given name, so its own
    // name does not start the intro's picture screen.
    void InstallLevel(const std::string& shipped, const std::string& name);
    // Starts the server in the mode on the level (empty: none) and hosts it. The server's clock
    // is the test's from then on: it moves only when Tick moves it.
    void Host(const std::string& level, int mode = Server::MODE_INTERNET);

    // One tick that is sure to run: the server's clock moves on by one tick interval first, so
    // every tick but the first after Host steps the world by exactly that (the first also
    // covers the time the start took). Every player's packets are collected afterwards.
    void Tick();
    void Ticks(int count);
    // Ticks until the condition holds, at most the count; whether it held.
    bool TickUntil(const std::function<bool()>& condition, int count = 400);
    // Runs the step until the condition holds, at most the count; whether it held.
    static bool RepeatUntil(const std::function<void()>& step, const std::function<bool()>& condition, int count);

    // Joins under the name as the game's client does: waits for the welcome, reports ready and
    // waits for the world.
    void Join(Player& player, const std::string& name);
    // Joins under the name and waits for the welcome only: the client waits for its world.
    void JoinWithoutReady(Player& player, const std::string& name);
    // Sends a request of the player's slot.
    void Send(Player& player, const Packet& packet);
    void Collect(Player& player);
    // The received packets of a type, in order.
    static std::vector<Packet> OfType(const Player& player, uint32_t type);

    GameObject& PlayerObject(const Player& player) const;
    // Puts a player's controller there, facing the direction, and lets it settle on the floor.
    void Place(const Player& player, const Vector3& position, const Vector3& facing);
    bool ConsoleHas(const std::string& line) const;

    ServerEntityManager& Manager() const { return *server->GetEntityManager(); }

    TemporaryWorkingDirectory directory;
    ScopedAppCore app;
    ConsoleRecorder console;
    Server* server = nullptr;
    std::vector<Player*> players;
    // The server's clock, read by its timer once hosted.
    DrivenClock serverClock;
};

// A level-file point in engine space.
Vector3 FromLevelFile(float x, float y, float z);
