#pragma once

#include <QCoroTask>
#include <QObject>

#include <memory>

// What the overlay host knows of one opened dialog: whether it is still open, and a
// signal when it closes.
class DialogRecord : public QObject {
    Q_OBJECT

public:
    explicit DialogRecord(quint64 id) : id_(id) {}
    quint64 id() const { return id_; }
    bool isOpen() const { return open_; }
    void markClosed()
    {
        if (!open_) return;
        open_ = false;
        Q_EMIT closed();
    }

Q_SIGNALS:
    void closed();

private:
    quint64 id_;
    bool open_ = true;
};

// Names one entry of the dialog stack, so its opener can close exactly that entry
// (never the one beneath it when it was already closed another way).
class DialogHandle {
public:
    DialogHandle() = default;
    explicit DialogHandle(std::shared_ptr<DialogRecord> record) : record_(std::move(record)) {}

    bool isValid() const { return record_ != nullptr; }
    bool isOpen() const { return record_ && record_->isOpen(); }
    quint64 id() const { return record_ ? record_->id() : 0; }
    // The notifier of the entry (for a connection); null for an empty handle.
    DialogRecord *record() const { return record_.get(); }

    // Completes when the dialog closes (at once when it is closed already).
    QCoro::Task<void> closed() const;

    bool operator==(const DialogHandle &other) const { return record_ == other.record_; }

private:
    std::shared_ptr<DialogRecord> record_;
};
