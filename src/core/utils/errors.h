#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// Errors that travel as exceptions through co_await to whoever can handle them.
// Answered failures are values (DataResponse); these are the unexpected ones.

// Base of the project's own exceptions: what() is the UTF-8 of message().
class VelumarkError : public std::runtime_error {
public:
    explicit VelumarkError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// The local store refused or failed an operation.
class StoreError : public VelumarkError {
public:
    using VelumarkError::VelumarkError;
};

// A value had the wrong form: a bad version text, a JSON value of the wrong type.
class FormatError : public VelumarkError {
public:
    using VelumarkError::VelumarkError;
};

// A file could not be read or written (exports, downloads, fonts).
class FileError : public VelumarkError {
public:
    using VelumarkError::VelumarkError;
};

// A transport failure, an error status or an unreadable answer of the service.
// status is 0 when no HTTP answer arrived at all.
class HttpError : public VelumarkError {
public:
    HttpError(const QString &message, int status = 0, QByteArray body = {})
        : VelumarkError(message), status_(status), body_(std::move(body)) {}
    int status() const { return status_; }
    const QByteArray &body() const { return body_; }

private:
    int status_;
    QByteArray body_;
};
