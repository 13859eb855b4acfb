#include "kelvaro/WebLink.h"

#include "WebSiteConfig.h"

#include <QDesktopServices>

namespace kelvaro::net {

namespace {

QString DomainName() {
    const QString host = WebSiteHost();
    const QString www = QStringLiteral("www.");
    if (host.startsWith(www) && host.indexOf(u'.', www.size()) > 0) {
        return host.mid(www.size());
    }
    return host;
}

} // namespace

void OpenWebSite() {
    QDesktopServices::openUrl(WebSiteUrl());
}

QUrl WebSiteUrl() {
    return QUrl(QString::fromLatin1(config::kWebSiteUrl), QUrl::StrictMode);
}

QString WebSiteHost() {
    return WebSiteUrl().host();
}

QString WebSiteLinkHint() {
    return QStringLiteral("Link zu ") + DomainName();
}

QString WebSiteNames() {
    const QString domain = DomainName();
    const QString otherTld = QString::fromLatin1(config::kWebSiteOtherTld);
    const qsizetype dot = domain.lastIndexOf(u'.');
    if (otherTld.isEmpty() || dot <= 0) {
        return domain;
    }
    const QString other = domain.left(dot + 1) + otherTld;
    if (other.compare(domain, Qt::CaseInsensitive) == 0) {
        return domain;
    }
    return domain + QStringLiteral("  ") + other;
}

} // namespace kelvaro::net
