#include "cacheupdate/ServerSocket.h"

#include <ws2tcpip.h>

#include <atomic>
#include <vector>

#include "cacheupdate/CriticalSection.h"
#include "cacheupdate/TraceLog.h"

namespace {

// Class-wide state of the channel.
std::atomic<SOCKET> g_listenSocket{INVALID_SOCKET};
SOCKET g_clientSocket = INVALID_SOCKET;  // guarded by sendLock()
std::atomic<bool> g_stopListening{false};

CriticalSection& sendLock()
{
    static CriticalSection* lock = new CriticalSection;  // never destroyed: threads outlive exit
    return *lock;
}
CriticalSection& g_sendLockAtStart = sendLock();

unsigned traceSocket(SOCKET s) { return static_cast<unsigned>(s); }

// Closes the listening socket once, whichever thread gets there first.
void closeListenSocket()
{
    SOCKET s = g_listenSocket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        closesocket(s);
}

// Shuts the sending direction and closes the current client; caller holds sendLock().
int closeClientLocked()
{
    int result = 0;
    if (g_clientSocket != INVALID_SOCKET) {
        result = shutdown(g_clientSocket, SD_SEND);
        if (result == SOCKET_ERROR)
            TraceLog("shutdown failed with error: %d\n", WSAGetLastError());
        closesocket(g_clientSocket);
        g_clientSocket = INVALID_SOCKET;
    }
    return result;
}

DWORD WINAPI ClientThread(LPVOID param)
{
    TraceLog("DWORD WINAPI ClientThread\n");
    try {
        static_cast<ServerSocket*>(param)->StartSocket();
    } catch (...) {
        TraceLog("ClientThread: unexpected exception\n");
    }
    return 0;
}

}  // namespace

ServerSocket::~ServerSocket()
{
    TraceLog("ServerSocket::~ServerSocket\n");
}

void ServerSocket::ResetStopListening()
{
    g_stopListening = false;
}

void ServerSocket::InitializeSocket()
{
    TraceLog("ServerSocket::InitializeSocket\n");
    TraceLog("ListenSocket1 : %x\n", traceSocket(g_listenSocket.load()));
    g_stopListening = false;
    m_clientThread = CreateThread(nullptr, 0, ClientThread, this, 0, nullptr);
    if (m_clientThread == nullptr)
        TraceLog("CreateThread() failed: %d\n", static_cast<int>(GetLastError()));
    SOCKET client;
    {
        CsGuard guard(sendLock());
        client = g_clientSocket;
    }
    TraceLog("ClientSocket1 : %x \n", traceSocket(client));
}

void ServerSocket::StartSocket()
{
    TraceLog("ServerSocket::StartSocket\n");
    WSADATA wsaData;
    int rc = WSAStartup(MAKEWORD(2, 2), &wsaData);
    if (rc != 0) {
        TraceLog("WSAStartup failed with error: %d\n", rc);
        return;
    }
    // Loopback only, on the fixed port: the channel is for a watcher on this machine.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* result = nullptr;
    std::string port = std::to_string(STATUS_PORT);
    rc = getaddrinfo("127.0.0.1", port.c_str(), &hints, &result);
    if (rc != 0) {
        TraceLog("getaddrinfo failed with error: %d\n", rc);
        WSACleanup();
        return;
    }
    SOCKET listenSocket = socket(result->ai_family, result->ai_socktype, result->ai_protocol);
    if (listenSocket == INVALID_SOCKET) {
        TraceLog("socket failed with error: %ld\n", static_cast<long>(WSAGetLastError()));
        freeaddrinfo(result);
        WSACleanup();
        return;
    }
    g_listenSocket = listenSocket;
    if (bind(listenSocket, result->ai_addr, static_cast<int>(result->ai_addrlen)) == SOCKET_ERROR) {
        TraceLog("bind failed with error: %d\n", WSAGetLastError());
        freeaddrinfo(result);
        closeListenSocket();
        WSACleanup();
        return;
    }
    freeaddrinfo(result);
    if (listen(listenSocket, SOMAXCONN) == SOCKET_ERROR) {
        TraceLog("listen failed with error: %d\n", WSAGetLastError());
        closeListenSocket();
        WSACleanup();
        return;
    }
    TraceLog("Waiting for ClientSocket....\n");
    while (!g_stopListening) {
        SOCKET accepted = accept(listenSocket, nullptr, nullptr);
        int acceptError = accepted == INVALID_SOCKET ? WSAGetLastError() : 0;
        {
            // The replaced client is closed: it would otherwise stay open, silent, for good.
            CsGuard guard(sendLock());
            closeClientLocked();
            g_clientSocket = accepted;
        }
        if (accepted == INVALID_SOCKET)
            TraceLog("accept failed with error: %d\n", acceptError);
        TraceLog("Waiting for ClientSocket....\n");
    }
    closeListenSocket();
    {
        CsGuard guard(sendLock());
        closeClientLocked();
    }
    WSACleanup();
    TraceLog("DWORD WINAPI ClientThread Exiting....\n");
}

int ServerSocket::WriteToSocket(std::string const& text)
{
    CsGuard guard(sendLock());
    int sent = send(g_clientSocket, text.c_str(), static_cast<int>(text.size() + 1), 0);
    if (sent == SOCKET_ERROR) {
        TraceLog("send failed with error: %d\n", WSAGetLastError());
        closesocket(g_clientSocket);  // the client is gone for good: its handle with it
        g_clientSocket = INVALID_SOCKET;
    }
    TraceLog("Bytes sent: %d\n", sent);
    return 0;
}

void ServerSocket::UnInitializeSocket()
{
    TraceLog("ServerSocket::~UnInitializeSocket\n");
    g_stopListening = true;
    {
        CsGuard guard(sendLock());
        m_lastShutdown = closeClientLocked();
    }
    // Closing the listener ends an accept the listener thread waits in; it then sees the stop.
    closeListenSocket();
    if (m_clientThread != nullptr) {
        CloseHandle(m_clientThread);
        m_clientThread = nullptr;
    }
}

void SendStatusText(std::string const& line1, std::string const& line2)
{
    std::string text = line1 + "\n";
    if (!line2.empty())
        text += line2 + "\n";
    SOCKET client;
    {
        CsGuard guard(sendLock());
        client = g_clientSocket;
    }
    TraceLog("ServerSocket::WriteToSocket\n");
    TraceLog("ClientSocket: %x \n", traceSocket(client));
    if (client == INVALID_SOCKET) {
        TraceLog("ClientSocket is INVALID_SOCKET\n");
        return;
    }
    ServerSocket::WriteToSocket(text);
}
