#pragma once

#include "app/core/state/lifetime.h"

#include <QObject>

// The base of every state holder: a QObject (so widgets and timers can use it as
// a connection context) with a lifetime. A closed holder emits nothing more and
// its running handlers see their token ended.
class StateHolder : public QObject {
    Q_OBJECT

public:
    explicit StateHolder(QObject *parent = nullptr);
    ~StateHolder() override;

    LifetimeToken lifetime() const { return lifetime_.token(); }
    bool isClosed() const { return lifetime_.ended(); }
    // Ends the holder's life early (a dialog's holder when the dialog closes).
    virtual void close();

private:
    Lifetime lifetime_;
};
