#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Graphics/ClientEntityManager.h"
#include "Graphics/LoadingScreenWait.h"
#include "Input/KeyMap.h"
#include "Network/NetworkConfig.h"
#include "Network/ServerInfo.h"
#include "Platform/Net/Net.h"
#include "System/Event/BoundHandlers.h"
#include "System/Event/MessageListener.h"
#include "Utility/Singleton.h"
#include "Utility/Timer.h"

class ClientPacketRouter;
struct Packet;
struct SpawnBody;
struct StateBody;
struct WorldSnapshot;

// The game's network endpoint on the player's side: reads "network.ini", owns the main socket
// (game and master server) and the LAN socket (the multicast group that hosted games announce
// themselves to), sends requests, receives datagrams into its router's queue, and holds the
// connection state. A listener on the App's bus; not an engine system of its own.
class Client : public MessageListener, public LocalPlayer, public LoadingScreenWait {
public:
    // Room for half a second of what a game of sixteen in one room sends one client: some 2,400
    // datagrams, which the kernel counts at 832 bytes each however small they are, about 2 MB.
    // The kernel grants what is asked up to net.core.rmem_max, doubled: 8 MiB where that is
    // 4 MiB, but 416 KiB on a stock machine (212992), a tenth of a second of such a game.
    static constexpr int RECEIVE_BUFFER_SIZE = 4 * 1024 * 1024;

    // Which socket a datagram came through.
    enum class Channel { MAIN_SOCKET, LAN_SOCKET };

    // Input actions 1 to 15 (0 is none).
    static constexpr uint32_t ACTION_COUNT = 16;
    // What a cast costs at the pitch s is CAST_COST - s^3 x CAST_COST_FALL; a grenade costs
    // GRENADE_COST at any pitch.
    static constexpr double CAST_COST = 0.3;
    static constexpr double CAST_COST_FALL = 0.28;
    static constexpr float GRENADE_COST = 0.9f;
    // The App's active systems while in a game.
    static constexpr uint32_t IN_GAME_SYSTEMS = 0x10;
    // While connected, a ping goes when no request has gone to the server for this long, so the
    // client's record there stays alive while the player sends nothing; its answer is not
    // printed.
    static constexpr double KEEP_ALIVE_INTERVAL = 5.0;
    // A connected client whose current server has sent it nothing for this long has lost it (a
    // running server sends every tick, and answers a keep-alive ping at once): it leaves the
    // game with CONNECTION_LOST_LINE on the console and posts MSG_CONNECTION_LOST.
    static constexpr double SERVER_SILENCE_LIMIT = 15.0;
    static constexpr const char* CONNECTION_LOST_LINE = "Connection to the server lost";
    // A joined game whose server closes it ends at once, with this line.
    static constexpr const char* SERVER_CLOSED_LINE = "The server closed the game";
    // Of a longer frame only this much counts towards the silence: the frame was this program's
    // own stall (a level load, the intro's slides, its own server's tick not yet run), and what
    // the server sent meanwhile waits in the socket, read in the same update.
    static constexpr double LONGEST_COUNTED_FRAME = 1.0;

    using SingletonInterfaces = SingletonInterfaceList<LocalPlayer, LoadingScreenWait>;

    // Opens the "client" log channel.
    Client();
    ~Client() override;

    // The values of "network.ini" this client read at its start (every default before).
    const NetworkConfig& GetNetworkConfig() const { return networkConfig; }
    NetworkConfig& GetNetworkConfig() { return networkConfig; }

    // Once at start-up: reads "network.ini", opens both sockets on the configured ports, makes the
    // router, binds the message handlers, fills the action table and takes the profile's player
    // name. A socket failure leaves the client without router, handlers and actions.
    void Initialize();
    // Once a frame: the bound handlers run, the keep-alive ping goes when it is due, every
    // pending datagram is received, the router handles what came and sends what waits, and a
    // server silent for too long is given up. Nothing beyond the handlers without a router.
    void Update();
    // While a loading screen holds the frame loop: the keep-alive ping when it is due.
    void WhileLoadingScreenWaits() override;

    // Sends one packet from the main socket; one whose coded form would not fit is refused and
    // logged.
    void Send(const Packet& packet, const Platform::SocketAddress& address);
    // Decodes one datagram into the router's incoming queue when it is a packet this client takes
    // from that sender and socket: server packets from the current server only, Internet list
    // entries from the master server only, LAN announcements through the LAN socket only and not
    // while this program hosts a game. False when it was dropped.
    bool Receive(std::span<const uint8_t> datagram, const Platform::SocketAddress& sender, Channel channel);
    // Takes every datagram waiting on either socket (the receiving step of Update).
    void ReceivePending();

    // The main socket (non-blocking, bound to the port on every interface) and the LAN socket
    // (bound to the LAN port, joined to the LAN group); true when both are open.
    bool OpenSockets(uint16_t port);
    // Leaves the group, closes both sockets, and clears the connected flag.
    void CloseSockets();
    // Closes open sockets, clears and deletes the router.
    void Shutdown();

    // Leaves the game this client joined: sends its server the leave request, then forgets the
    // game (ForgetGame).
    void LeaveServer();
    // Ends the game this client plays as the player's "Leave Game" ends it, prints the line on
    // the console and posts MSG_CONNECTION_LOST, so the menus go back to the main menu.
    void EndGame(const char* line);
    // Forgets the game this client played, joined or hosted: not connected, not in game, client
    // id and own player index 0, no current server, and the server's packets that still wait to
    // be handled are dropped, so nothing of that game reaches the next game's replicas and no
    // keep-alive goes to its server.
    void ForgetGame();

    // Copies the record of the server this client talks to.
    void SetServerInfo(const ServerInfo& info) { currentServer = info; }
    // The destination of every request.
    Platform::SocketAddress GetServerAddress() const { return currentServer.address; }
    ServerInfo& GetCurrentServer() { return currentServer; }

    int32_t GetClientId() const override { return clientId; }
    void SetClientId(int32_t value) { clientId = value; }
    bool IsConnected() const { return connected; }
    // Becoming connected starts the silence of the server afresh.
    void SetConnected(bool value);
    // The own player's index in the Client Entity Manager's player list, which the drawing
    // leaves out: the welcome gives it, and like the client id it moves down with every
    // departure of a player below it, so the two stay one number.
    uint32_t GetOwnPlayerIndex() const override { return ownPlayerIndex; }
    void SetOwnPlayerIndex(uint32_t value) { ownPlayerIndex = value; }
    bool IsInGame() const { return inGame; }
    void SetInGame(bool value) { inGame = value; }
    const std::string& GetPlayerName() const { return playerName; }
    void SetPlayerName(const std::string& value) { playerName = value; }
    bool AreSocketsOpen() const { return socketsOpen; }
    // The address the main socket is bound to; false while it is closed.
    bool GetMainSocketAddress(Platform::SocketAddress& address) const;
    // The receive buffer the kernel granted the main socket, in bytes (0 while it is closed).
    int GetReceiveBufferSize() const { return mainSocket.GetReceiveBufferSize(); }
    ClientPacketRouter* GetPacketRouter() const { return router.get(); }

    TimerMark GetPingSentMark() const { return pingSentMark; }
    TimerMark GetPingReceivedMark() const { return pingReceivedMark; }
    void SetPingSentMark(TimerMark value) { pingSentMark = value; }
    void SetPingReceivedMark(TimerMark value) { pingReceivedMark = value; }
    // When the last request went to the current server (or the client was made).
    TimerMark GetKeepAliveMark() const { return keepAliveMark; }
    void SetKeepAliveMark(TimerMark value) { keepAliveMark = value; }
    // When the current server was last heard from, moved on by the uncounted part of every long
    // frame since.
    TimerMark GetServerHeardMark() const { return serverHeardMark; }
    void SetServerHeardMark(TimerMark value) { serverHeardMark = value; }
    // When the update last looked for what the server sent.
    TimerMark GetServerLookMark() const { return serverLookMark; }
    void SetServerLookMark(TimerMark value) { serverLookMark = value; }
    int64_t GetCounterFrequency() const { return counterFrequency; }

    // MSG_PING: marks the time and sends a ping request.
    void OnPingRequest(const Message& message);
    // MSG_CHAT: sends the message's text as a chat request.
    void OnChat(const Message& message);
    // MSG_MOUSE_MOVE and MSG_MOUSE_WHEEL, while connected and no menu is open (the mouse then
    // moves the menu's cursor): the first movement that is not zero (x, y, wheel) as a turn,
    // look or wheel request.
    void OnMouseAxis(const Message& message);
    // MSG_KEY_DOWN and MSG_KEY_UP: a press while the client takes input runs the key map's action
    // of the key, and the key's release ends that action, whatever has opened meanwhile; a
    // movement key also counts in the Hud's held keys.
    void OnKeyDown(const Message& message);
    void OnKeyUp(const Message& message);
    // MSG_MOUSE_BUTTON_DOWN and MSG_MOUSE_BUTTON_UP: the same for the key map's mouse buttons.
    void OnMouseButtonDown(const Message& message);
    void OnMouseButtonUp(const Message& message);
    // MSG_NET_WELCOME: the join is complete: connected, the own player's index, the server's
    // level (unless this program hosts it), the camera on the own player, the ready request and
    // the in-game systems.
    void OnWelcome(const Message& message);
    // The own player's index that a MSG_NET_WELCOME carries; false for a message the client does
    // not take as its welcome. The menus read the welcome by the same rule.
    static bool ReadWelcome(const Message& message, uint32_t& playerIndex);
    // MSG_NET_SPAWN, MSG_NET_REMOVE, MSG_NET_STATE: the replicas of the Client Entity Manager.
    // A removal or state for an index the list does not hold, or a state whose header id is not
    // the client id (a departure below was lost: the id takes the header's), puts the world out
    // of step.
    void OnSpawnEntity(const Message& message);
    void OnRemoveEntity(const Message& message);
    // Applied only while in game.
    void OnEntityState(const Message& message);

    // Keeping the replicas in step with the server's world, which a lost spawn or removal puts
    // out of it: from its welcome on, the client asks for its world again with the ready
    // request, until in game every WORLD_RETRY_INTERVAL, then every WORLD_CHECK_INTERVAL, and
    // WORLD_REQUEST_GAP after the last request once it sees its world out of step (as above, or
    // its own player not at its id under its name).
    static constexpr double WORLD_RETRY_INTERVAL = 1.0;
    static constexpr double WORLD_CHECK_INTERVAL = 3.0;
    static constexpr double WORLD_REQUEST_GAP = 0.5;
    // The server sends every object's state each tick to a client whose player may see it: a
    // replica in the own player's view that has had none for this long, while the others' keep
    // coming, stands for an object that is gone (its removal was lost). Looked for every
    // STALE_CHECK_INTERVAL.
    static constexpr double STALE_REPLICA_LIMIT = 0.5;
    static constexpr double STALE_CHECK_INTERVAL = 0.1;
    // MSG_NET_WORLD: each list of the answer that tells enough is made the server's, keeping
    // every replica whose object it still is (untouched where it keeps its place, unless no state
    // has reached it for STALE_REPLICA_LIMIT: then it takes the answer's), removing the others
    // and making the missing ones as spawns make them; the client id and own player index take
    // the slot the answer carried.
    void OnWorld(const Message& message);
    bool IsWorldOutOfStep() const { return worldOutOfStep; }
    // The tint a spawn's replica takes: its pitch's colour for enemies, projectiles and the
    // pitched level objects, white for the others.
    static Color SpawnColor(const SpawnBody& spawn);
    // When the world was last asked for; 0 before the welcome and after the game.
    TimerMark GetWorldRequestMark() const { return worldRequestMark; }
    void SetWorldRequestMark(TimerMark value) { worldRequestMark = value; }

    // Runs the action table's entry for the action (1 to 15) as a press or a release; other
    // actions do nothing.
    void RunAction(uint32_t action, bool press);
    // True while the action being run is a press.
    bool IsPressed() const { return pressed; }

    // The actions, each reading the pressed flag.
    void ActionForward();
    void ActionBack();
    void ActionLeft();
    void ActionRight();
    void ActionCrouch();
    void ActionJump();
    void ActionCast();
    void Action8();
    void ActionGrenade();
    void ActionSelectPitch0();
    void ActionSelectPitch1();
    void ActionSelectPitch2();
    void ActionSelectPitch3();
    void ActionSelectPitch4();
    void ActionScoreboard();

private:
    using Action = void (Client::*)();

    void FillActionTable();
    // Presses of keys and buttons act only while connected with the console closed and no menu
    // open.
    bool TakesInput() const;
    void HandleKey(const Message& message, bool press);
    void HandleMouseButton(const Message& message, bool press);
    // The action a press starts or a release ends, given the key's or button's held action and
    // its bound one: a press acts only while the client takes input and is then held; a release
    // ends only a held action. 0: nothing to do.
    uint32_t TrackHeld(uint32_t& held, uint32_t bound, bool press) const;
    // On a press the first request, on a release the second (0: none).
    void SendPressOrRelease(uint32_t pressType, uint32_t releaseType);
    // A shot at the current selection when the own player lives and the ammunition holds the
    // cost; true when it was sent.
    bool Shoot(float cost, uint32_t type);
    void SelectPitch(float selection, uint32_t type);
    bool Accepts(const Packet& packet, const Platform::SocketAddress& sender, Channel channel) const;
    bool IsCurrentServer(const Platform::SocketAddress& sender) const;
    bool IsMasterServer(const Platform::SocketAddress& sender) const;
    // Sends a request with the client id as its header id to the current server.
    void SendRequest(const Packet& packet);
    // The keep-alive ping, when KEEP_ALIVE_INTERVAL has passed since the last request.
    void KeepAlive();
    // Gives the server up when it has been silent for SERVER_SILENCE_LIMIT (EndGame).
    void WatchServerSilence();
    // The ready request, which the server answers with the world.
    void RequestWorld();
    // The request when it is due (see WORLD_CHECK_INTERVAL).
    void CheckWorld();
    // The client id and own player index the server's packets give.
    void AdoptSlot(int32_t slot);
    // The own name as the server keeps it and sends it back.
    std::string JoinedName() const;
    // A new replica of the spawn, made as a spawn makes it (the join notice, the light, the
    // emitter, the tone); null for an unknown kind.
    std::unique_ptr<ClientEntity> MakeReplica(const SpawnBody& spawn);
    // The state's position, orientation, facing, health, age, a player's score, an animated
    // model's animation.
    static void ApplyState(ClientEntity& entity, const StateBody& state);
    // Makes one kind's list the answer's, as far as the answer tells it.
    void ReconcileList(ClientEntityManager& entities, uint32_t kind, const WorldSnapshot& snapshot);
    // Whether a replica in the own player's view has had no state for STALE_REPLICA_LIMIT.
    bool HoldsStaleReplica(const ClientEntityManager& entities, TimerMark now) const;
    // Seconds from the mark to now.
    double Since(TimerMark mark, TimerMark now) const;

    std::unique_ptr<ClientPacketRouter> router;
    NetworkConfig networkConfig;
    std::string playerName;
    int32_t clientId = 0;
    bool connected = false;
    bool socketsOpen = false;
    uint32_t ownPlayerIndex = 0;
    bool inGame = false;
    Platform::UdpSocket lanSocket;
    Platform::SocketAddress lanAddress;
    Platform::SocketAddress lanGroup;
    bool lanGroupJoined = false;
    TimerMark pingSentMark = 0;
    TimerMark pingReceivedMark = 0;
    TimerMark keepAliveMark = 0;
    TimerMark serverHeardMark = 0;
    TimerMark serverLookMark = 0;
    int64_t counterFrequency = 0;
    Platform::UdpSocket mainSocket;
    ServerInfo currentServer;
    BoundHandlers<Client> handlers{*this, *this};
    std::array<Action, ACTION_COUNT> actionTable{};
    bool pressed = false;
    // The action each key's and button's press started, until its release (0: none).
    std::array<uint32_t, KeyMap::KEY_COUNT> heldKeyActions{};
    std::array<uint32_t, KeyMap::MOUSE_BUTTON_COUNT> heldButtonActions{};
    TimerMark worldRequestMark = 0;
    bool worldOutOfStep = false;
    // When a state was last applied, and when the replicas were last looked at for stale ones.
    TimerMark stateMark = 0;
    TimerMark staleCheckMark = 0;
};

// The values of "network.ini" the program runs with: its client's, every default while there is
// no client.
const NetworkConfig& ProgramNetworkConfig();
