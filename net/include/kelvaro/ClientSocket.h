// TClientSocket: the asynchronous TCP client that the network unit holds as
// NetClient. It wraps a QTcpSocket and reports what happens to the connection
// as six events, each a single handler that the owner of the socket binds:
// lookup, connecting, connect, disconnect, read and error. Every event runs on
// the thread that owns the socket (the user-interface thread), from the event
// loop or from inside Open and Close, never concurrently.
//
// Three properties of the events matter to the handlers:
//  - The error handler receives the error code by reference and marks the
//    error handled by setting it to 0. An error left unhandled closes the
//    connection; nothing is thrown, because nothing may unwind through the
//    event loop.
//  - Close on a connected socket reports the disconnection at once, inside
//    the call, so an error handler that closes the socket sees the disconnect
//    handler run before its own close returns.
//  - Destroying the socket closes an open connection and reports nothing.
//
// Error codes are the Windows Sockets numbers of the same conditions, so that
// a status text such as "error 10061" means the same on every platform:
// 10061 refused, 10054 reset by peer, 10060 timed out, 11001 host not found.
// A real error never has the code 0.
#pragma once

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>
#include <string>

class QTcpSocket;

namespace kelvaro::net {

class TClientSocket;

// The phase of the connection in which an error arose.
enum class TErrorEvent {
    eeGeneral,
    eeSend,
    eeReceive,
    eeConnect,
    eeDisconnect,
    eeAccept,
    eeLookup
};

using TSocketNotifyEvent = std::function<void(TClientSocket &sender)>;
using TSocketErrorEvent =
    std::function<void(TClientSocket &sender, TErrorEvent errorEvent, int &errorCode)>;

// Thrown by the constructor of TClientSocket when the system's socket library
// cannot be started.
class ESocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows Sockets error numbers used in the error event.
inline constexpr int kWsaConnectionRefused = 10061;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaHostNotFound = 11001;

// Makes every later construction of TClientSocket fail with ESocketError, as
// if the system's socket library could not be started (true), or lets it
// succeed again (false, the default). Lets tests drive a failed start-up of
// the network unit.
void SetSocketStartupFailsForTesting(bool fails) noexcept;

// The Windows Sockets number for a socket error of Qt. Never 0.
int WinSockErrorCode(QAbstractSocket::SocketError error) noexcept;

class TClientSocket : public QObject {
    Q_OBJECT

public:
    // Creates an idle socket: no host, port 0, not active. Throws ESocketError
    // when the socket library cannot be started (see
    // SetSocketStartupFailsForTesting).
    explicit TClientSocket(QObject *owner = nullptr);

    // Closes an open connection without reporting anything.
    ~TClientSocket() override;

    TClientSocket(const TClientSocket &) = delete;
    TClientSocket &operator=(const TClientSocket &) = delete;

    // The events. An unbound event is simply not reported.
    TSocketNotifyEvent OnLookup;
    TSocketNotifyEvent OnConnecting;
    TSocketNotifyEvent OnConnect;
    TSocketNotifyEvent OnDisconnect;
    TSocketNotifyEvent OnRead;
    TSocketErrorEvent OnError;

    // The peer: a host name or a numeric address, and the port. They take
    // effect at the next Open.
    void SetHost(const QString &host);
    QString Host() const;
    void SetPort(quint16 port);
    quint16 Port() const;

    // Starts connecting to Host and Port and returns at once; lookup and
    // connecting are reported inside the call, the connection or its failure
    // later from the event loop. Does nothing while the socket is active.
    void Open();

    // Closes the socket. A connected socket is disconnected and the disconnect
    // event runs before Close returns; a lookup or connection attempt in
    // progress is abandoned without an event; an inactive socket is left
    // alone.
    void Close();

    // True from Open until the socket is closed again.
    bool Active() const;
    // True while a connection is established.
    bool Connected() const;

    // The number of received bytes waiting to be read.
    qint64 ReceiveLength() const;
    // Receives up to ReceiveLength() bytes in one read and returns exactly the
    // bytes received, NUL and bytes above 127 included; empty when nothing is
    // waiting or the socket is not connected.
    std::string ReceiveText();

private:
    void StateChanged(QAbstractSocket::SocketState state);
    void SocketConnected();
    void SocketDisconnected();
    void SocketReadyRead();
    void SocketError(QAbstractSocket::SocketError error);

    void Notify(const TSocketNotifyEvent &event);
    bool PeerReset() const;
    void ForgetConnection();

    QTcpSocket *socket_;
    QString host_;
    quint16 port_ = 0;
    QAbstractSocket::SocketState state_ = QAbstractSocket::UnconnectedState;
    // The last state before the socket became unconnected: where an error arose.
    QAbstractSocket::SocketState phase_ = QAbstractSocket::UnconnectedState;
    // A second descriptor of the connected socket. QTcpSocket closes its own
    // descriptor before it reports that the peer went away, and treats a reset
    // like an orderly close; this one keeps the connection's TCP state
    // readable until the adapter has told the two apart.
    int watch_ = -1;
};

} // namespace kelvaro::net
