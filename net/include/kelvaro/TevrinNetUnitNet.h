// TevrinNetUnitNet: the maker's network unit, as a module of the program. It
// holds one TCP client, NetClient, whose event handlers keep a status text
// (NetStatus) and the last received bytes (NetData) and pass every change to
// an optional notification callback. The unit's other job, the web link that
// the window's link controls open, lives apart in WebLink.h.
//
// In the calculator nothing opens NetClient and nothing installs a callback:
// the socket stays idle, NetStatus reads "init" from start-up to teardown and
// no notification is ever made. The module's three routines run where the
// program's module table puts them: Startup among the module start-ups,
// ExitProc (registered by Startup) among the exit routines, before any
// teardown, and Teardown among the module teardowns.
//
// Notifications: kind "s" carries NetStatus, kind "d" carries NetData. With
// NotifyEnabled, NetNotify calls NotifyMethod if it is set, else NotifyProc;
// at most one callback per notification, and an exception from a callback is
// discarded. The statuses are "init", "lookup", "connecting", "Connected"
// (capital C), "read", "disconnect" and "error <code>", the code being a
// Windows Sockets number (see ClientSocket.h).
//
// Everything runs on the user-interface thread; nothing is locked.
#pragma once

#include "kelvaro/ClientSocket.h"

#include <QString>

#include <string>

namespace kelvaro::net {

// ---- Client socket and notifier ------------------------------------------

using TNotifyMethod = void (*)(std::string &kind, std::string &text);
using TNotifyProc = void (*)(const char *kind, const char *text);

// Supplies the six event handlers of NetClient. No state of its own; each
// handler ignores its arguments and acts on NetClient and the module state.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TSocket {
public:
    // NetStatus = "lookup"; notifies "s".
    void ClientSocketLookup(TClientSocket &sender);
    // NetStatus = "connecting"; notifies "s".
    void ClientSocketConnecting(TClientSocket &sender);
    // NetStatus = "Connected"; notifies "s".
    void ClientSocketConnect(TClientSocket &sender);
    // NetStatus = "disconnect"; notifies "s".
    void ClientSocketDisconnect(TClientSocket &sender);
    // NetData = all bytes waiting on NetClient (possibly none), read in one
    // read; NetStatus = "read"; notifies "d" with NetData.
    void ClientSocketRead(TClientSocket &sender);
    // NetStatus = "error <errorCode>"; errorCode = 0 (handled); closes
    // NetClient, which runs ClientSocketDisconnect inside the close when it was
    // connected; notifies "s" with NetStatus as it then reads ("disconnect"
    // after a disconnection, else the error text).
    void ClientSocketError(TClientSocket &sender, TErrorEvent errorEvent, int &errorCode);
};

// Module state. Set by Startup, cleared by ExitProc and Teardown as stated.
extern TClientSocket *NetClient;   // the client; no owner; null before start-up and after release
extern TSocket *NetEvents;         // supplies the handlers; never released
extern std::string NetStatus;      // the last status; "init" after start-up
extern std::string NetData;        // the last bytes received, exactly
extern bool NotifyEnabled;         // master switch of notification
extern TNotifyMethod NotifyMethod; // first callback, or null
extern TNotifyProc NotifyProc;     // second callback, or null

// Notifies the callbacks of a change (see above). Keeps its own copies of
// both texts: whatever a callback writes through its references changes only
// them. NotifyProc receives "" for an empty text, never a null pointer; its
// pointers are valid only during the call. Never throws from a callback.
void NetNotify(std::string kind, std::string text);

// Module start-up: registers ExitProc with the run-time library first, then
// creates NetClient (no host, no port, not opened) and NetEvents, binds the
// six handlers, clears the callbacks and the switch, sets NetStatus to "init"
// and empties NetData. Throws ESocketError (a std::runtime_error) when the
// socket cannot be created; NetClient then stays null, and ExitProc, already
// registered, finds nothing to release. Runs once, after the QApplication
// exists and before any other use of the unit.
void Startup();

// Exit routine: releases NetClient if it exists, closing an open connection
// without running any handler; NetClient becomes null. NetEvents stays.
void ExitProc();

// Module teardown: empties NetStatus and NetData.
void Teardown();

// Setters for a future caller of the unit; the calculator calls none of them.
// The socket setters do nothing while NetClient does not exist.
void SetNetHost(const QString &host);
void SetNetPort(quint16 port);
void NetOpen();  // starts connecting; see TClientSocket::Open
void NetClose(); // see TClientSocket::Close
void SetNotifyEnabled(bool enabled);
void SetNotifyMethod(TNotifyMethod method);
void SetNotifyProc(TNotifyProc proc);

} // namespace kelvaro::net
