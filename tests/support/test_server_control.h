#pragma once

#include "support/test_server.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

// The control API of the local test service (/__test/...), called synchronously from a
// test body: script the next answers, seed users and files, read the request log.
class TestServerControl {
public:
    explicit TestServerControl(const TestServer &server) : base_(server.baseUrl()) {}

    // One request to the service, path from its root; answers the JSON it got back (an
    // object or an array; anything else gives an undefined value).
    QJsonValue send(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue::Undefined)
    {
        QNetworkRequest request(QUrl(base_ + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
        QByteArray data;
        if (body.isObject())
            data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        else if (body.isNull())
            data = "null";
        QNetworkReply *reply = network_.sendCustomRequest(request, method, data);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        const QJsonDocument doc = QJsonDocument::fromJson(answer);
        return doc.isObject() ? QJsonValue(doc.object()) : doc.isArray() ? QJsonValue(doc.array()) : QJsonValue();
    }

    // A control route under /__test.
    QJsonValue call(const QByteArray &method, const QString &path, const QJsonValue &body = QJsonValue::Undefined)
    {
        return send(method, QStringLiteral("/__test") + path, body);
    }

    // Queues one scripted answer (see tools/test-server/rest.js).
    void script(const QJsonObject &answer) { call("POST", QStringLiteral("/script"), answer); }
    void script(const QJsonArray &answers) { call("POST", QStringLiteral("/script"), answers); }
    void clearScript() { call("DELETE", QStringLiteral("/script")); }

    // The request log, oldest first; optionally only one path.
    QJsonArray requests(const QString &path = {})
    {
        QString query;
        if (!path.isEmpty())
            query = QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(path));
        return call("GET", QStringLiteral("/requests") + query).toArray();
    }
    void clearRequests() { call("DELETE", QStringLiteral("/requests")); }

    // Creates a user; the answer holds "user" and its valid "token".
    QJsonObject createUser(const QJsonObject &user) { return call("POST", QStringLiteral("/users"), user).toObject(); }
    void addFile(const QString &path, const QByteArray &content)
    {
        call("POST", QStringLiteral("/files"),
             QJsonObject{{QStringLiteral("path"), path}, {QStringLiteral("base64"), QString::fromLatin1(content.toBase64())}});
    }

private:
    QString base_;
    QNetworkAccessManager network_;
};
