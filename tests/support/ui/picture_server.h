#pragma once

#include <QBuffer>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

// Answers every request on a loopback port with one PNG picture (a web picture without
// the web); one that holds its requests answers them only when told to. Counts the
// requests it has seen.
class PictureServer : public QTcpServer {
public:
    explicit PictureServer(const QImage &picture, bool holding = false) : answering_(!holding)
    {
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray &request = requests_[socket];
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    held_.append(socket);
                    if (answering_)
                        answerHeld();
                });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    requests_.remove(socket);
                    held_.removeAll(socket);
                    socket->deleteLater();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString address(const QString &name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(name);
    }
    // Answers the requests held, and from now on every request at once.
    void answerHeld()
    {
        answering_ = true;
        for (QTcpSocket *socket : std::exchange(held_, {})) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                          QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
            socket->disconnectFromHost();
        }
    }
    int held() const { return int(held_.size()); }

    int requests = 0;

private:
    bool answering_;
    QByteArray png_;
    QHash<QTcpSocket *, QByteArray> requests_;
    QList<QTcpSocket *> held_;
};
