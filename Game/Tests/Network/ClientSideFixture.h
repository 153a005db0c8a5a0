#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Input/KeyMap.h"
#include "Network/ClientFixture.h"
#include "Network/FrontEndStandIns.h"
#include "Network/NetworkManager.h"

// The client with what its handlers reach: the key map (defaults), stand-ins of the in-game
// display and of the front end's hold on the input, the Client Entity Manager and the Network
// Manager (not hosting), talking to the scripted server on loopback.
class ClientSideFixture : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        WriteNetworkIni(0);
        Singleton<KeyMap>::Get()->Load();
        entities = Singleton<ClientEntityManager>::Get();
        network = Singleton<NetworkManager>::Get();
        StartClient();
    }

    void TearDown() override {
        Singleton<NetworkManager>::Destroy();
        Singleton<ClientEntityManager>::Destroy();
        Singleton<KeyMap>::Destroy();
        ClientFixture::TearDown();
    }

    void PostKey(uint32_t scanCode, bool down) { Post(KeyMessage(scanCode, 0), down ? MSG_KEY_DOWN : MSG_KEY_UP); }
    void PostButton(int button, bool down) {
        Post(MouseMessage(button, 0, 0, 0), down ? MSG_MOUSE_BUTTON_DOWN : MSG_MOUSE_BUTTON_UP);
    }

    // Every packet the scripted server has received so far.
    std::vector<Packet> Received() {
        std::vector<Packet> packets;
        while (std::optional<Packet> packet = scriptedServer.TakeWaiting()) {
            packets.push_back(*packet);
        }
        return packets;
    }

    // One frame, then what reached the scripted server.
    std::vector<Packet> FrameAndReceive() {
        Frame();
        return Received();
    }

    // A connected client with the id, and that many live players.
    void Connect(int32_t clientId, int players) {
        client->SetClientId(clientId);
        client->SetConnected(true);
        for (int i = 0; i < players; ++i) {
            entities->AddPlayer(std::make_unique<ClientEntity>(ClientEntity::KIND_PLAYER, Vector3()));
        }
    }

    static float FloatBody(const Packet& packet) {
        float value = 0.0f;
        std::memcpy(&value, packet.body + 4, sizeof(value));
        return value;
    }

    DisplayStandIn display;
    FocusStandIn focus;
    ClientEntityManager* entities = nullptr;
    NetworkManager* network = nullptr;
};
