// TClientSocket: the asynchronous TCP client that the network unit holds as
// NetClient. A plain non-blocking socket watched by the thread's Qt event
// loop (QSocketNotifier); it reports what happens to the connection as six
// events, each a single handler that the owner of the socket binds: lookup,
// connecting, connect, disconnect, read and error. Every event runs on the
// thread that owns the socket (the user-interface thread), from the event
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
// Reading follows the rule of Windows Sockets: the read event comes once for
// the bytes that have arrived, and comes again only after ReceiveText has
// been called. An orderly close by the peer is reported as a disconnection
// once every byte before it has been read; a reset by the peer is an error.
//
// Error codes are the Windows Sockets numbers of the same conditions, so that
// a status text such as "error 10061" means the same on every platform:
// 10061 refused, 10054 reset by peer, 10060 timed out, 11001 host not found.
// A real error never has the code 0.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QSocketNotifier;

namespace kelvaro::net {

class TClientSocket;

// The phase of the connection in which an error arose. This socket raises
// eeLookup, eeConnect, eeReceive and eeDisconnect only: it sends nothing,
// accepts no connection and gives every failure its phase, so eeGeneral,
// eeSend and eeAccept never arrive. They stay because the enumeration is the
// published type of the error event's argument, whose values and their order
// the network unit's interface keeps (a handler may name any of them).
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

// Thrown by the constructor of TClientSocket when the socket cannot work:
// the thread that creates it has no Qt event loop to report its events.
class ESocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Windows Sockets error numbers used in the error event.
inline constexpr int kWsaConnectionRefused = 10061;
inline constexpr int kWsaConnectionReset = 10054;
inline constexpr int kWsaTimedOut = 10060;
inline constexpr int kWsaHostNotFound = 11001;

// The Windows Sockets number for a system error number (errno). Never 0.
int WinSockErrorCode(int systemError) noexcept;

// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TClientSocket : public QObject {
    Q_OBJECT

public:
    // Creates an idle socket: no host, port 0, not active, no system socket
    // yet. Throws ESocketError when the calling thread has no Qt event loop
    // (no QCoreApplication, or a thread Qt does not run).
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

    // Starts connecting to Host and Port and returns at once. Lookup is
    // reported inside the call; so is connecting for a numeric address, while
    // a name is looked up on a thread of its own and connecting follows from
    // the event loop, as do the connection and any failure. Every address of
    // the name is tried in turn; connecting is reported once. Does nothing
    // while the socket is active.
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
    // waiting or the socket is not connected. Lets the read event come again.
    std::string ReceiveText();

private:
    enum class State { Idle, LookingUp, Connecting, Connected };
    struct Lookup;

    void StartLookup();
    void LookupDone();
    void StartConnecting(std::shared_ptr<Lookup> addresses);
    void ConnectNext();
    void Writable();
    void Readable();
    void Fail(TErrorEvent phase, int code);
    void Release();
    void Notify(const TSocketNotifyEvent &event);

    QString host_;
    quint16 port_ = 0;
    State state_ = State::Idle;
    int fd_ = -1;
    QSocketNotifier *readNotifier_ = nullptr;
    QSocketNotifier *writeNotifier_ = nullptr;
    std::shared_ptr<Lookup> lookup_;
    QSocketNotifier *lookupNotifier_ = nullptr;
    // The addresses still to try, and the error of the last one tried.
    std::shared_ptr<Lookup> addresses_;
    std::size_t nextAddress_ = 0;
    int lastError_ = 0;
};

} // namespace kelvaro::net
