#include "kelvaro/ClientSocket.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include <netdb.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvaro::net {

// A host looked up: the text asked for, the addresses found or the error.
// A name is looked up on a thread of its own, which shares this object with
// the socket and signals the end through eventFd; whichever of the two lets
// go last closes it, so an abandoned lookup runs out harmlessly.
struct TClientSocket::Lookup {
    std::string host;
    std::string service;
    int eventFd = -1;
    int error = 0;       // 0, or the getaddrinfo error (EAI_...)
    int systemError = 0; // errno for EAI_SYSTEM
    std::vector<std::pair<sockaddr_storage, socklen_t>> addresses;
    std::atomic<bool> done{false};

    Lookup(std::string h, std::string s) : host(std::move(h)), service(std::move(s)) {}
    ~Lookup() {
        if (eventFd >= 0) {
            ::close(eventFd);
        }
    }
    Lookup(const Lookup &) = delete;
    Lookup &operator=(const Lookup &) = delete;

    void Resolve(int flags) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV | flags;
        addrinfo *found = nullptr;
        error = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        systemError = error == EAI_SYSTEM ? errno : 0;
        addresses.clear();
        for (const addrinfo *a = found; error == 0 && a != nullptr; a = a->ai_next) {
            sockaddr_storage address{};
            std::memcpy(&address, a->ai_addr, a->ai_addrlen);
            addresses.emplace_back(address, a->ai_addrlen);
        }
        if (found != nullptr) {
            ::freeaddrinfo(found);
        }
    }
};

namespace {

// Stops a notifier and lets the event loop delete it: it may be the one
// whose signal is being handled.
void Drop(QSocketNotifier *&notifier) {
    if (notifier != nullptr) {
        notifier->setEnabled(false);
        notifier->deleteLater();
        notifier = nullptr;
    }
}

int LookupErrorCode(int error, int systemError) noexcept {
    switch (error) {
    case EAI_NONAME:
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
        return kWsaHostNotFound;
    case EAI_AGAIN:
        return 11002; // WSATRY_AGAIN
    case EAI_MEMORY:
        return 10055; // WSAENOBUFS
    case EAI_SYSTEM:
        return WinSockErrorCode(systemError);
    default:
        return 11003; // WSANO_RECOVERY
    }
}

} // namespace

int WinSockErrorCode(int systemError) noexcept {
    switch (systemError) {
    case ECONNREFUSED:
        return kWsaConnectionRefused;
    case ECONNRESET:
    case EPIPE:
        return kWsaConnectionReset;
    case ETIMEDOUT:
        return kWsaTimedOut;
    case ECONNABORTED:
        return 10053; // WSAECONNABORTED
    case ENETUNREACH:
        return 10051; // WSAENETUNREACH
    case EHOSTUNREACH:
        return 10065; // WSAEHOSTUNREACH
    case ENETDOWN:
        return 10050; // WSAENETDOWN
    case EACCES:
    case EPERM:
        return 10013; // WSAEACCES
    case ENOBUFS:
    case ENOMEM:
        return 10055; // WSAENOBUFS
    case EMFILE:
    case ENFILE:
        return 10024; // WSAEMFILE
    case EADDRINUSE:
        return 10048; // WSAEADDRINUSE
    case EADDRNOTAVAIL:
        return 10049; // WSAEADDRNOTAVAIL
    case EAFNOSUPPORT:
        return 10047; // WSAEAFNOSUPPORT
    case EINVAL:
        return 10022; // WSAEINVAL
    default:
        return 10107; // WSASYSCALLFAILURE: a failure without a closer number
    }
}

TClientSocket::TClientSocket(QObject *owner) : QObject(owner) {
    if (QCoreApplication::instance() == nullptr ||
        QAbstractEventDispatcher::instance() == nullptr) {
        throw ESocketError("Windows socket error: no event loop to report socket events (10091)");
    }
}

TClientSocket::~TClientSocket() {
    Release();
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
    state_ = State::LookingUp;
    Notify(OnLookup);
    if (state_ != State::LookingUp) {
        return; // the handler closed the socket
    }
    auto lookup = std::make_shared<Lookup>(host_.toStdString(), std::to_string(port_));
    lookup->Resolve(AI_NUMERICHOST);
    if (lookup->error == 0) {
        StartConnecting(std::move(lookup));
        return;
    }
    lookup_ = std::move(lookup);
    StartLookup();
}

void TClientSocket::StartLookup() {
    lookup_->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (lookup_->eventFd < 0) {
        Fail(TErrorEvent::eeLookup, WinSockErrorCode(errno));
        return;
    }
    lookupNotifier_ = new QSocketNotifier(lookup_->eventFd, QSocketNotifier::Read, this);
    connect(lookupNotifier_, &QSocketNotifier::activated, this, &TClientSocket::LookupDone);
    try {
        std::thread([lookup = lookup_] {
            lookup->Resolve(AI_ADDRCONFIG);
            lookup->done.store(true, std::memory_order_release);
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(lookup->eventFd, &one, sizeof one);
        }).detach();
    } catch (const std::system_error &) {
        Fail(TErrorEvent::eeLookup, 10055); // WSAENOBUFS: no thread for the lookup
    }
}

void TClientSocket::LookupDone() {
    if (!lookup_ || !lookup_->done.load(std::memory_order_acquire)) {
        return;
    }
    std::shared_ptr<Lookup> lookup = std::move(lookup_);
    Drop(lookupNotifier_);
    if (lookup->error != 0) {
        Fail(TErrorEvent::eeLookup, LookupErrorCode(lookup->error, lookup->systemError));
        return;
    }
    StartConnecting(std::move(lookup));
}

void TClientSocket::StartConnecting(std::shared_ptr<Lookup> addresses) {
    addresses_ = std::move(addresses);
    nextAddress_ = 0;
    lastError_ = ECONNREFUSED;
    state_ = State::Connecting;
    Notify(OnConnecting);
    if (state_ == State::Connecting) {
        ConnectNext(); // unless the handler closed the socket
    }
}

void TClientSocket::ConnectNext() {
    while (addresses_ && nextAddress_ < addresses_->addresses.size()) {
        const auto &[address, length] = addresses_->addresses[nextAddress_++];
        fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastError_ = errno;
            continue;
        }
        if (::connect(fd_, reinterpret_cast<const sockaddr *>(&address), length) == 0 ||
            errno == EINPROGRESS) {
            writeNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
            connect(writeNotifier_, &QSocketNotifier::activated, this, &TClientSocket::Writable);
            return;
        }
        lastError_ = errno;
        ::close(fd_);
        fd_ = -1;
    }
    Fail(TErrorEvent::eeConnect, WinSockErrorCode(lastError_));
}

void TClientSocket::Writable() {
    Drop(writeNotifier_);
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (error != 0) {
        lastError_ = error;
        ::close(fd_);
        fd_ = -1;
        ConnectNext(); // the next address, or the error
        return;
    }
    addresses_.reset();
    state_ = State::Connected;
    readNotifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &TClientSocket::Readable);
    Notify(OnConnect);
}

void TClientSocket::Readable() {
    char byte;
    const ssize_t peeked = ::recv(fd_, &byte, 1, MSG_PEEK);
    if (peeked > 0) {
        // Once per arrival: ReceiveText lets the event come again.
        readNotifier_->setEnabled(false);
        Notify(OnRead);
    } else if (peeked == 0) {
        Close(); // the peer closed the connection in order
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        const int error = errno;
        Fail(error == ECONNRESET ? TErrorEvent::eeDisconnect : TErrorEvent::eeReceive,
             WinSockErrorCode(error));
    }
}

void TClientSocket::Fail(TErrorEvent phase, int code) {
    if (state_ != State::Connected) {
        Release(); // a lookup or connection that failed leaves nothing open
    }
    const TSocketErrorEvent handler = OnError;
    if (handler) {
        handler(*this, phase, code);
    }
    if (code != 0) {
        Close(); // unhandled: never leave a failed connection half open
    }
}

void TClientSocket::Close() {
    if (!Active()) {
        return;
    }
    const bool wasConnected = state_ == State::Connected;
    Release();
    if (wasConnected) {
        Notify(OnDisconnect);
    }
}

void TClientSocket::Release() {
    Drop(readNotifier_);
    Drop(writeNotifier_);
    Drop(lookupNotifier_);
    lookup_.reset();
    addresses_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    state_ = State::Idle;
}

bool TClientSocket::Active() const {
    return state_ != State::Idle;
}

bool TClientSocket::Connected() const {
    return state_ == State::Connected;
}

qint64 TClientSocket::ReceiveLength() const {
    int available = 0;
    if (state_ != State::Connected || ::ioctl(fd_, FIONREAD, &available) != 0) {
        return 0;
    }
    return available;
}

std::string TClientSocket::ReceiveText() {
    if (readNotifier_ != nullptr) {
        readNotifier_->setEnabled(true);
    }
    const qint64 length = ReceiveLength();
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    const ssize_t received = ::recv(fd_, text.data(), text.size(), 0);
    text.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
    return text;
}

void TClientSocket::Notify(const TSocketNotifyEvent &event) {
    // A copy, so that a handler may rebind its own event while it runs.
    const TSocketNotifyEvent handler = event;
    if (handler) {
        handler(*this);
    }
}

} // namespace kelvaro::net
