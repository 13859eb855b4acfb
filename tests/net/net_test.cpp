// The network unit against a real TCP peer: a QTcpServer on 127.0.0.1 with a
// free port. Each test starts the unit as the program does and ends it with
// the exit routines and the teardown. Notifications are recorded as
// "kind:text" lines ("P " marks NotifyProc) and compared exactly. A wait for
// the socket ends as soon as the socket is no longer active, since nothing
// can be reported after that.
#include "kelvaro/ClientSocket.h"
#include "kelvaro/TevrinNetUnitNet.h"
#include "kelvaro/WebLink.h"
#include "kelvaro/exitprocs.h"

#include <QDesktopServices>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <sys/socket.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace kelvaro::net;

namespace {

constexpr int kTimeoutMs = 10000;

std::vector<std::pair<std::string, std::string>> calls;

void RecordMethod(std::string &kind, std::string &text) {
    calls.emplace_back(kind, text);
    // Writes reach only the notifier's own copies. (assign(count, char):
    // GCC 12 warns falsely about operator=(const char *) here, bug 105329.)
    kind.assign(1, 'x');
    text.assign(1, 'y');
}

void ThrowingMethod(std::string &kind, std::string &text) {
    RecordMethod(kind, text);
    throw 42;
}

void RecordProc(const char *kind, const char *text) {
    calls.emplace_back("P " + std::string(kind != nullptr ? kind : "<null>"),
                       text != nullptr ? text : "<null>");
}

void ThrowingProc(const char *kind, const char *text) {
    RecordProc(kind, text);
    throw std::runtime_error("callback failed");
}

QList<QByteArray> Lines() {
    QList<QByteArray> lines;
    for (const auto &[kind, text] : calls) {
        lines.append(QByteArray::fromStdString(kind + ":" + text));
    }
    return lines;
}

QByteArray Bytes(const std::string &text) {
    return QByteArray::fromStdString(text);
}

// Every byte value, NUL and those above 127 included, in a pattern that does
// not repeat at any short period.
QByteArray Pattern(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    }
    return bytes;
}

// Processes events until `done` holds or `socket` is no longer active (then
// nothing more will be reported), within kTimeoutMs. The caller compares.
void WaitUntil(const std::function<bool()> &done, const TClientSocket *socket = NetClient) {
    static_cast<void>(QTest::qWaitFor(
        [&] { return done() || socket == nullptr || !socket->Active(); }, kTimeoutMs));
}

// A port on 127.0.0.1 where nobody listens.
quint16 ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// Records the URLs that QDesktopServices hands to it.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl &url) { urls.append(url); }
};

} // namespace

class NetTest : public QObject {
    Q_OBJECT

private:
    QTcpServer server_;
    int exitProcsBefore_ = 0;

    // Connects NetClient to server_ with notification on and returns the
    // accepted peer, owned by server_.
    QTcpSocket *ConnectToPeer();

private slots:
    void init();
    void cleanup();

    void StartupLeavesAnIdleSocketAndTeardownEmptiesTheTexts();
    void FailedSocketStartupThrowsWithTheExitRoutineRegistered();
    void ConnectReadAndPeerCloseGiveTheStatusSequence();
    void RefusedConnectionNotifiesOneErrorAndRaisesNothing();
    void HostNameIsLookedUpThenEachAddressTried();
    void PeerResetGivesTwoDisconnectsAndTheUnitConnectsAgain();
    void SocketReportsResetAsHandledDisconnectError();
    void ReleaseAfterConnectNotifiesNothing();
    void MegabyteInManyPiecesArrivesExactly();
    void NotifierChoosesOneCallbackAndDiscardsExceptions_data();
    void NotifierChoosesOneCallbackAndDiscardsExceptions();
    void OpenWebSiteOpensTheAddressOncePerCall();
    void WinSockErrorCodeGivesTheNumberOfTheSameCondition();
};

void NetTest::init() {
    calls.clear();
    exitProcsBefore_ = kelvaro::rtl::ExitProcCount();
    Startup();
    QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
}

void NetTest::cleanup() {
    server_.close();
    kelvaro::rtl::RunExitProcs();
    Teardown();
}

QTcpSocket *NetTest::ConnectToPeer() {
    SetNotifyMethod(&RecordMethod);
    SetNotifyEnabled(true);
    SetNetHost(QStringLiteral("127.0.0.1"));
    SetNetPort(server_.serverPort());
    NetOpen();
    [this] {
        WaitUntil([] { return NetStatus == "Connected"; });
        QCOMPARE(Bytes(NetStatus), QByteArray("Connected"));
        WaitUntil([this] { return server_.hasPendingConnections(); });
        QVERIFY(server_.hasPendingConnections());
    }();
    return QTest::currentTestFailed() ? nullptr : server_.nextPendingConnection();
}

void NetTest::StartupLeavesAnIdleSocketAndTeardownEmptiesTheTexts() {
    QCOMPARE(kelvaro::rtl::ExitProcCount(), exitProcsBefore_ + 1);
    QVERIFY(NetClient != nullptr);
    QVERIFY(NetEvents != nullptr);
    QVERIFY(NetClient->parent() == nullptr);
    QVERIFY(!NetClient->Active());
    QCOMPARE(NetClient->Host(), QString());
    QCOMPARE(NetClient->Port(), quint16(0));
    QVERIFY(!NotifyEnabled);
    QVERIFY(NotifyMethod == nullptr);
    QVERIFY(NotifyProc == nullptr);

    QTest::qWait(50); // an idle socket reports nothing
    QCOMPARE(Bytes(NetStatus), QByteArray("init"));
    QCOMPARE(Bytes(NetData), QByteArray());

    kelvaro::rtl::RunExitProcs();
    QVERIFY(NetClient == nullptr);
    QVERIFY(NetEvents != nullptr);
    QCOMPARE(Bytes(NetStatus), QByteArray("init"));
    Teardown();
    QCOMPARE(Bytes(NetStatus), QByteArray());
    QCOMPARE(Bytes(NetData), QByteArray());
}

void NetTest::FailedSocketStartupThrowsWithTheExitRoutineRegistered() {
    kelvaro::rtl::RunExitProcs();
    Teardown();
    const int before = kelvaro::rtl::ExitProcCount();

    // Started on a thread without an event loop, the socket would have no
    // way to report its events: its creation fails.
    bool threw = false;
    std::thread([&threw] {
        try {
            Startup();
        } catch (const ESocketError &) {
            threw = true;
        }
    }).join();
    QVERIFY(threw);
    QCOMPARE(kelvaro::rtl::ExitProcCount(), before + 1);
    QVERIFY(NetClient == nullptr);

    kelvaro::rtl::RunExitProcs(); // finds no socket and does nothing
    QVERIFY(NetClient == nullptr);
}

void NetTest::ConnectReadAndPeerCloseGiveTheStatusSequence() {
    QTcpSocket *peer = ConnectToPeer();
    QVERIFY(peer != nullptr);
    const QByteArray sent("A\0B\xff\x80z", 6);
    peer->write(sent);
    WaitUntil([] { return NetStatus == "read"; });
    QCOMPARE(Bytes(NetStatus), QByteArray("read"));
    QCOMPARE(Bytes(NetData), sent);

    peer->disconnectFromHost();
    WaitUntil([] { return NetStatus == "disconnect"; });
    QCOMPARE(Bytes(NetStatus), QByteArray("disconnect"));
    QVERIFY(!NetClient->Active());
    QCOMPARE(Bytes(NetData), sent);
    QCOMPARE(Lines(), (QList<QByteArray>{"s:lookup", "s:connecting", "s:Connected",
                                         QByteArray("d:") + sent, "s:disconnect"}));
}

void NetTest::RefusedConnectionNotifiesOneErrorAndRaisesNothing() {
    SetNotifyMethod(&RecordMethod);
    SetNotifyEnabled(true);
    SetNetHost(QStringLiteral("127.0.0.1"));
    SetNetPort(ClosedPort());
    NetOpen();
    WaitUntil([] { return NetStatus == "error 10061"; });
    QCOMPARE(Bytes(NetStatus), QByteArray("error 10061"));
    QTest::qWait(20);
    QVERIFY(!NetClient->Active());
    QCOMPARE(Lines(), (QList<QByteArray>{"s:lookup", "s:connecting", "s:error 10061"}));
}

void NetTest::HostNameIsLookedUpThenEachAddressTried() {
    // "localhost" may name ::1 before 127.0.0.1, where only the latter
    // listens: the refused address is passed over without a report.
    SetNotifyMethod(&RecordMethod);
    SetNotifyEnabled(true);
    SetNetHost(QStringLiteral("localhost"));
    SetNetPort(server_.serverPort());
    NetOpen();
    QCOMPARE(Lines(), QList<QByteArray>{"s:lookup"}); // the name is looked up meanwhile
    WaitUntil([] { return NetStatus == "Connected"; });
    QCOMPARE(Lines(), (QList<QByteArray>{"s:lookup", "s:connecting", "s:Connected"}));
}

void NetTest::PeerResetGivesTwoDisconnectsAndTheUnitConnectsAgain() {
    QTcpSocket *peer = ConnectToPeer();
    QVERIFY(peer != nullptr);
    const linger hard{1, 0}; // close with a reset
    QCOMPARE(::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                          sizeof hard),
             0);
    peer->abort();
    WaitUntil([] { return calls.size() >= 5; });
    QTest::qWait(20);
    QCOMPARE(Lines(), (QList<QByteArray>{"s:lookup", "s:connecting", "s:Connected", "s:disconnect",
                                         "s:disconnect"}));
    QCOMPARE(Bytes(NetStatus), QByteArray("disconnect"));
    QVERIFY(!NetClient->Active());

    calls.clear();
    NetOpen();
    WaitUntil([] { return NetStatus == "Connected"; });
    QCOMPARE(Lines(), (QList<QByteArray>{"s:lookup", "s:connecting", "s:Connected"}));
}

void NetTest::SocketReportsResetAsHandledDisconnectError() {
    // The adapter alone: the error event carries the reset's code, and the
    // close inside the error handler reports the disconnection at once.
    TClientSocket socket;
    QStringList events;
    socket.OnConnect = [&](TClientSocket &) { events << "connect"; };
    socket.OnDisconnect = [&](TClientSocket &) { events << "disconnect"; };
    socket.OnError = [&](TClientSocket &sender, TErrorEvent errorEvent, int &errorCode) {
        events << QStringLiteral("error %1 %2").arg(static_cast<int>(errorEvent)).arg(errorCode);
        errorCode = 0;
        sender.Close();
        events << "closed";
    };
    socket.SetHost(QStringLiteral("127.0.0.1"));
    socket.SetPort(server_.serverPort());
    socket.Open();
    WaitUntil([&] { return socket.Connected() && server_.hasPendingConnections(); }, &socket);
    QVERIFY(socket.Connected());
    QTcpSocket *peer = server_.nextPendingConnection();
    QVERIFY(peer != nullptr);
    const linger hard{1, 0};
    ::setsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard,
                 sizeof hard);
    peer->abort();
    WaitUntil([&] { return events.size() >= 4; }, &socket);
    const int eeDisconnect = static_cast<int>(TErrorEvent::eeDisconnect);
    QCOMPARE(events, (QStringList{"connect", QStringLiteral("error %1 10054").arg(eeDisconnect),
                                  "disconnect", "closed"}));
    QVERIFY(!socket.Active());
}

void NetTest::ReleaseAfterConnectNotifiesNothing() {
    QTcpSocket *peer = ConnectToPeer();
    QVERIFY(peer != nullptr);
    calls.clear();
    ExitProc();
    QVERIFY(NetClient == nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, kTimeoutMs);
    QCOMPARE(Lines(), QList<QByteArray>());
    QCOMPARE(Bytes(NetStatus), QByteArray("Connected"));
}

void NetTest::MegabyteInManyPiecesArrivesExactly() {
    QTcpSocket *peer = ConnectToPeer();
    QVERIFY(peer != nullptr);
    calls.clear();
    const QByteArray sent = Pattern(1 << 20);
    peer->write(sent);
    peer->disconnectFromHost(); // after the last byte is written
    WaitUntil([] { return NetStatus == "disconnect"; });
    QCOMPARE(Bytes(NetStatus), QByteArray("disconnect"));

    QByteArray received;
    int reads = 0;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        QCOMPARE(Bytes(calls[i].first), QByteArray("d"));
        received += Bytes(calls[i].second);
        ++reads;
    }
    QCOMPARE(Lines().constLast(), QByteArray("s:disconnect"));
    QVERIFY2(reads > 1, "expected the megabyte to arrive in several pieces");
    QVERIFY(received == sent); // QCOMPARE would print a megabyte

    calls.clear();
    NetOpen();
    WaitUntil([] { return NetStatus == "Connected"; });
    QCOMPARE(Bytes(NetStatus), QByteArray("Connected"));
}

enum class Callback { None, Record, Throw };

void NetTest::NotifierChoosesOneCallbackAndDiscardsExceptions_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<Callback>("method");
    QTest::addColumn<Callback>("proc");
    QTest::addColumn<QList<QByteArray>>("expected");

    using L = QList<QByteArray>;
    QTest::newRow("switched off") << false << Callback::Record << Callback::Record << L{};
    QTest::newRow("both set") << true << Callback::Record << Callback::Record << L{"d:"};
    QTest::newRow("proc only, empty text")
        << true << Callback::None << Callback::Record << L{"P d:"};
    QTest::newRow("none set") << true << Callback::None << Callback::None << L{};
    QTest::newRow("method throws") << true << Callback::Throw << Callback::Record << L{"d:"};
    QTest::newRow("proc throws") << true << Callback::None << Callback::Throw << L{"P d:"};
}

void NetTest::NotifierChoosesOneCallbackAndDiscardsExceptions() {
    QFETCH(bool, enabled);
    QFETCH(Callback, method);
    QFETCH(Callback, proc);
    QFETCH(QList<QByteArray>, expected);

    const TNotifyMethod methods[] = {nullptr, &RecordMethod, &ThrowingMethod};
    const TNotifyProc procs[] = {nullptr, &RecordProc, &ThrowingProc};
    SetNotifyEnabled(enabled);
    SetNotifyMethod(methods[static_cast<int>(method)]);
    SetNotifyProc(procs[static_cast<int>(proc)]);

    // A read on the idle socket finds no bytes: a data notification with an
    // empty text, which NotifyProc must receive as "", not as a null pointer.
    NetEvents->ClientSocketRead(*NetClient);

    QCOMPARE(Lines(), expected);
    QCOMPARE(Bytes(NetStatus), QByteArray("read"));
    QCOMPARE(Bytes(NetData), QByteArray());
    QCOMPARE(NotifyEnabled, enabled);
    QVERIFY(NotifyMethod == methods[static_cast<int>(method)]);
    QVERIFY(NotifyProc == procs[static_cast<int>(proc)]);
}

void NetTest::OpenWebSiteOpensTheAddressOncePerCall() {
    const QUrl url = WebSiteUrl();
    QVERIFY(url.isValid());
    QVERIFY(url.scheme() == "https" || url.scheme() == "http");
    QVERIFY(url.userInfo().isEmpty());
    QCOMPARE(WebSiteHost(), url.host());
    const QString hintPrefix = QStringLiteral("Link zu ");
    QVERIFY(WebSiteLinkHint().startsWith(hintPrefix));
    const QString domain = WebSiteLinkHint().mid(hintPrefix.size());
    QVERIFY(!domain.isEmpty() && WebSiteHost().endsWith(domain));
    QVERIFY(WebSiteNames().startsWith(domain));

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(url.scheme(), &recorder, "Open");
    OpenWebSite();
    QCOMPARE(recorder.urls, QList<QUrl>{url});
    OpenWebSite();
    OpenWebSite();
    QDesktopServices::unsetUrlHandler(url.scheme());
    QCOMPARE(recorder.urls, (QList<QUrl>{url, url, url}));
}

void NetTest::WinSockErrorCodeGivesTheNumberOfTheSameCondition() {
    // A status text such as "error 10054" must mean the same as on Windows.
    struct Row {
        int systemError;
        int expected;
    };
    const Row rows[] = {
        {ECONNREFUSED, kWsaConnectionRefused},
        {ECONNRESET, kWsaConnectionReset},
        // A write to a connection the peer has reset.
        {EPIPE, kWsaConnectionReset},
        {ETIMEDOUT, kWsaTimedOut},
        {ECONNABORTED, 10053},
        {ENETUNREACH, 10051},
        {EHOSTUNREACH, 10065},
        {ENETDOWN, 10050},
        {EACCES, 10013},
        {EPERM, 10013},
        {ENOBUFS, 10055},
        {ENOMEM, 10055},
        {EMFILE, 10024},
        {ENFILE, 10024},
        {EADDRINUSE, 10048},
        {EADDRNOTAVAIL, 10049},
        {EAFNOSUPPORT, 10047},
        {EINVAL, 10022},
        // Without a closer number, and never 0, not even for "no error".
        {EIO, 10107},
        {0, 10107},
    };
    for (const Row &row : rows) {
        QVERIFY2(WinSockErrorCode(row.systemError) == row.expected,
                 qPrintable(QStringLiteral("errno %1 gives %2, not %3")
                                .arg(row.systemError)
                                .arg(WinSockErrorCode(row.systemError))
                                .arg(row.expected)));
    }
}

QTEST_MAIN(NetTest)
#include "net_test.moc"
