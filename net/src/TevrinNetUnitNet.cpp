#include "kelvaro/TevrinNetUnitNet.h"

#include "kelvaro/exitprocs.h"

#include <functional>

namespace kelvaro::net {

TClientSocket *NetClient = nullptr;
TSocket *NetEvents = nullptr;
std::string NetStatus;
std::string NetData;
bool NotifyEnabled = false;
TNotifyMethod NotifyMethod = nullptr;
TNotifyProc NotifyProc = nullptr;

// ---- Notifier and handlers -----------------------------------------------

void NetNotify(std::string kind, std::string text) {
    // kind and text are this call's own copies.
    if (!NotifyEnabled) {
        return;
    }
    try {
        if (NotifyMethod != nullptr) {
            NotifyMethod(kind, text);
        } else if (NotifyProc != nullptr) {
            NotifyProc(kind.c_str(), text.c_str());
        }
    } catch (...) {
        // A callback is outside code; its failure must not stop the handler.
    }
}

void TSocket::ClientSocketLookup(TClientSocket & /*sender*/) {
    NetStatus = "lookup";
    NetNotify("s", NetStatus);
}

void TSocket::ClientSocketConnecting(TClientSocket & /*sender*/) {
    NetStatus = "connecting";
    NetNotify("s", NetStatus);
}

void TSocket::ClientSocketConnect(TClientSocket & /*sender*/) {
    NetStatus = "Connected";
    NetNotify("s", NetStatus);
}

void TSocket::ClientSocketDisconnect(TClientSocket & /*sender*/) {
    NetStatus = "disconnect";
    NetNotify("s", NetStatus);
}

void TSocket::ClientSocketRead(TClientSocket & /*sender*/) {
    NetData = NetClient != nullptr ? NetClient->ReceiveText() : std::string();
    NetStatus = "read";
    NetNotify("d", NetData);
}

void TSocket::ClientSocketError(TClientSocket & /*sender*/, TErrorEvent /*errorEvent*/,
                                int &errorCode) {
    NetStatus = "error " + std::to_string(errorCode);
    errorCode = 0;
    if (NetClient != nullptr) {
        NetClient->Close(); // runs ClientSocketDisconnect when it was connected
    }
    NetNotify("s", NetStatus);
}

// ---- Module routines -----------------------------------------------------

void Startup() {
    // First, so that a failed creation below still leaves a registered (and
    // then idle) exit routine, as the module table expects.
    rtl::AddExitProc(&ExitProc);

    NetClient = new TClientSocket(nullptr);

    // TSocket has no state; one instance lives as long as the process.
    static TSocket events;
    NetEvents = &events;

    NetClient->OnLookup = std::bind_front(&TSocket::ClientSocketLookup, NetEvents);
    NetClient->OnConnecting = std::bind_front(&TSocket::ClientSocketConnecting, NetEvents);
    NetClient->OnConnect = std::bind_front(&TSocket::ClientSocketConnect, NetEvents);
    NetClient->OnDisconnect = std::bind_front(&TSocket::ClientSocketDisconnect, NetEvents);
    NetClient->OnRead = std::bind_front(&TSocket::ClientSocketRead, NetEvents);
    NetClient->OnError = std::bind_front(&TSocket::ClientSocketError, NetEvents);

    NotifyMethod = nullptr;
    NotifyProc = nullptr;
    NotifyEnabled = false;

    NetStatus = "init";
    NetData.clear();
}

void ExitProc() {
    delete NetClient; // reports nothing, even for an open connection
    NetClient = nullptr;
}

void Teardown() {
    NetStatus.clear();
    NetData.clear();
}

// ---- Setters -------------------------------------------------------------

void SetNetHost(const QString &host) {
    if (NetClient != nullptr) {
        NetClient->SetHost(host);
    }
}

void SetNetPort(quint16 port) {
    if (NetClient != nullptr) {
        NetClient->SetPort(port);
    }
}

void NetOpen() {
    if (NetClient != nullptr) {
        NetClient->Open();
    }
}

void NetClose() {
    if (NetClient != nullptr) {
        NetClient->Close();
    }
}

void SetNotifyEnabled(bool enabled) {
    NotifyEnabled = enabled;
}
void SetNotifyMethod(TNotifyMethod method) {
    NotifyMethod = method;
}
void SetNotifyProc(TNotifyProc proc) {
    NotifyProc = proc;
}

} // namespace kelvaro::net
