#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/user.h"

#include <QJsonObject>

// The account as the service sends it, and the author object inside page, story and
// notebook JSON. The record has no password: a user read here has the empty one, and
// a user's password is never written.
namespace UserModel {

// Reads the object under "data" when there is one. Throws FormatError on a value of
// the wrong type or a date that does not parse.
User fromJson(const QJsonObject &json);
// Every key in the service's order; an absent date is null.
OrderedJsonObject toJson(const User &user);
// A user known only by its id: every text empty, no dates.
User placeholder(const QString &id);

} // namespace UserModel
