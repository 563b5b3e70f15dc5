// ServerSocket: the status channel. A listener thread accepts connections on 127.0.0.1:65183 and
// every status text goes to the most recently accepted peer, which is never read from. The
// listener, the client and the send lock are shared by the whole process; every ServerSocket
// object works on that one channel. Safe for concurrent use: sends, the swap of the client on
// accept and its closing all happen under the send lock.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

// The status channel's TCP port on the loopback address.
constexpr uint16_t STATUS_PORT = 65183;

class ServerSocket {
public:
    ServerSocket() = default;
    ~ServerSocket();
    ServerSocket(ServerSocket const&) = delete;
    ServerSocket& operator=(ServerSocket const&) = delete;

    // Lets a listener started later accept again (clears the stop flag).
    static void ResetStopListening();
    // Starts the listener thread and returns at once.
    void InitializeSocket();
    // Stops accepting, closes the client and the listener; the listener thread is not waited for.
    void UnInitializeSocket();
    // The listener thread's work: listen, then accept until asked to stop. Touches only the
    // class-wide state, so the object may go before the thread ends.
    void StartSocket();
    // Sends `text` and a terminating NUL byte in one send to the current client; a failed send
    // drops the text and the client. Always 0.
    static int WriteToSocket(std::string const& text);

private:
    int m_lastShutdown = 0;
    HANDLE m_clientThread = nullptr;
};

// Sends one status text of one or two lines; each line gets its line feed. Dropped (and traced)
// while no client is connected.
void SendStatusText(std::string const& line1, std::string const& line2 = std::string());
