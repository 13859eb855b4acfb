// The web link of the network unit: the maker's web site, the texts that
// name it, and opening it in the user's default browser (the window's link
// button and its two clickable labels).
//
// The address and the texts all come from one build setting (the CMake
// cache variable KELVARO_WEBSITE_URL, by default https://www.example.com/),
// so the captions always name what is opened.
#pragma once

#include <QString>
#include <QUrl>

namespace kelvaro::net {

// Hands WebSiteUrl() to the desktop's URL handler (the default browser), once
// per call. Does not wait for the browser; a failure is not reported and
// changes nothing. Needs a QGuiApplication.
void OpenWebSite();

// The maker's web site: an absolute http or https address with a host.
QUrl WebSiteUrl();

// The host name of WebSiteUrl(), e.g. "www.example.com": the caption of the
// link button.
QString WebSiteHost();

// "Link zu " and the domain name (the host without a leading "www."), e.g.
// "Link zu example.com": the hint of the link button.
QString WebSiteLinkHint();

// The names of the maker's two web sites side by side, e.g.
// "example.com  example.net": the domain name, and the same name under the
// second top-level domain of the build setting KELVARO_WEBSITE_OTHER_TLD.
// Only the domain name when there is no second one.
QString WebSiteNames();

} // namespace kelvaro::net
