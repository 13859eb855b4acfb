#include "kelvaro/ClientSocket.h"

#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>

#ifdef __linux__
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace kelvaro::net {

namespace {

bool socketStartupFails = false;

// The phase in which an error arose, from the last state the socket reached
// before it failed.
TErrorEvent PhaseOf(QAbstractSocket::SocketState state) {
    switch (state) {
    case QAbstractSocket::HostLookupState:
        return TErrorEvent::eeLookup;
    case QAbstractSocket::ConnectingState:
        return TErrorEvent::eeConnect;
    case QAbstractSocket::ConnectedState:
    case QAbstractSocket::ClosingState:
        return TErrorEvent::eeReceive;
    default:
        return TErrorEvent::eeGeneral;
    }
}

} // namespace

void SetSocketStartupFailsForTesting(bool fails) noexcept {
    socketStartupFails = fails;
}

int WinSockErrorCode(QAbstractSocket::SocketError error) noexcept {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionRefusedError:
        return kWsaConnectionRefused; // WSAECONNREFUSED
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ProxyConnectionClosedError:
        return kWsaConnectionReset; // WSAECONNRESET
    case QAbstractSocket::HostNotFoundError:
    case QAbstractSocket::ProxyNotFoundError:
        return kWsaHostNotFound; // WSAHOST_NOT_FOUND
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return kWsaTimedOut; // WSAETIMEDOUT
    case QAbstractSocket::SocketAccessError:
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return 10013; // WSAEACCES
    case QAbstractSocket::SocketResourceError:
        return 10055; // WSAENOBUFS
    case QAbstractSocket::DatagramTooLargeError:
        return 10040; // WSAEMSGSIZE
    case QAbstractSocket::NetworkError:
        return 10050; // WSAENETDOWN
    case QAbstractSocket::AddressInUseError:
        return 10048; // WSAEADDRINUSE
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049; // WSAEADDRNOTAVAIL
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045; // WSAEOPNOTSUPP
    case QAbstractSocket::TemporaryError:
    case QAbstractSocket::UnfinishedSocketOperationError:
        return 10035; // WSAEWOULDBLOCK
    case QAbstractSocket::OperationError:
        return 10022; // WSAEINVAL
    default:
        return 10107; // WSASYSCALLFAILURE: a failure without a closer number
    }
}

TClientSocket::TClientSocket(QObject *owner) : QObject(owner) {
    if (socketStartupFails) {
        throw ESocketError("Windows socket error: the socket library could not be started (10091)");
    }
    socket_ = new QTcpSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);
    connect(socket_, &QAbstractSocket::stateChanged, this, &TClientSocket::StateChanged);
    connect(socket_, &QAbstractSocket::connected, this, &TClientSocket::SocketConnected);
    connect(socket_, &QAbstractSocket::disconnected, this, &TClientSocket::SocketDisconnected);
    connect(socket_, &QIODevice::readyRead, this, &TClientSocket::SocketReadyRead);
    connect(socket_, &QAbstractSocket::errorOccurred, this, &TClientSocket::SocketError);
}

TClientSocket::~TClientSocket() {
    // QTcpSocket reports the disconnection of a connected socket from its own
    // destructor; cut it off first so that the release reports nothing.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
    ForgetConnection();
}

void TClientSocket::SetHost(const QString &host) {
    host_ = host;
}
QString TClientSocket::Host() const {
    return host_;
}
void TClientSocket::SetPort(quint16 port) {
    port_ = port;
}
quint16 TClientSocket::Port() const {
    return port_;
}

void TClientSocket::Open() {
    if (Active()) {
        return;
    }
    socket_->connectToHost(host_, port_);
}

void TClientSocket::Close() {
    if (!Active()) {
        return;
    }
    // abort() does not wait for unwritten data, so a connected socket is
    // disconnected, and reports it, inside this call.
    socket_->abort();
    ForgetConnection();
}

bool TClientSocket::Active() const {
    return socket_->state() != QAbstractSocket::UnconnectedState;
}

bool TClientSocket::Connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

qint64 TClientSocket::ReceiveLength() const {
    return socket_->isOpen() ? socket_->bytesAvailable() : 0;
}

std::string TClientSocket::ReceiveText() {
    const qint64 length = ReceiveLength();
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    const qint64 received = socket_->read(text.data(), length);
    text.resize(static_cast<std::size_t>(std::max<qint64>(received, 0)));
    return text;
}

void TClientSocket::StateChanged(QAbstractSocket::SocketState state) {
    const QAbstractSocket::SocketState previous = state_;
    state_ = state;
    if (state != QAbstractSocket::UnconnectedState) {
        phase_ = state;
    }
    if (state == previous) {
        return; // Qt enters the connecting state again for each address it tries
    }
    if (state == QAbstractSocket::HostLookupState) {
        Notify(OnLookup);
    } else if (state == QAbstractSocket::ConnectingState) {
        Notify(OnConnecting);
    }
}

void TClientSocket::SocketConnected() {
#ifdef __linux__
    ForgetConnection();
    watch_ = ::fcntl(static_cast<int>(socket_->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
#endif
    Notify(OnConnect);
}

void TClientSocket::SocketDisconnected() {
    ForgetConnection();
    Notify(OnDisconnect);
}

void TClientSocket::SocketReadyRead() {
    Notify(OnRead);
}

void TClientSocket::SocketError(QAbstractSocket::SocketError error) {
    TErrorEvent phase = PhaseOf(phase_);
    int code = WinSockErrorCode(error);
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // An orderly close by the peer is no error: Qt reports the
        // disconnection next. Only a reset is one.
        const bool reset = PeerReset();
        ForgetConnection();
        if (!reset) {
            return;
        }
        phase = TErrorEvent::eeDisconnect;
        code = kWsaConnectionReset;
    } else if (error == QAbstractSocket::HostNotFoundError) {
        phase = TErrorEvent::eeLookup;
    }
    const TSocketErrorEvent handler = OnError;
    if (handler) {
        handler(*this, phase, code);
    }
    if (code != 0) {
        Close(); // unhandled: never leave a failed connection half open
    }
}

void TClientSocket::Notify(const TSocketNotifyEvent &event) {
    // A copy, so that a handler may rebind its own event while it runs.
    const TSocketNotifyEvent handler = event;
    if (handler) {
        handler(*this);
    }
}

bool TClientSocket::PeerReset() const {
#ifdef __linux__
    // After an orderly close by the peer the connection waits in CLOSE_WAIT
    // for our side to close; a reset ends it at once.
    if (watch_ < 0) {
        return false;
    }
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(watch_, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        return false;
    }
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

void TClientSocket::ForgetConnection() {
#ifdef __linux__
    if (watch_ >= 0) {
        ::close(watch_);
        watch_ = -1;
    }
#endif
}

} // namespace kelvaro::net
