#pragma once

#include "data/core/ordered_json.h"
#include "domain/entities/profile.h"

#include <QJsonObject>

// The locally stored profile. Its JSON never carries the credentials: the access
// token and the remembered password belong in the protected credential store, so
// toJson writes their keys (and the user's "token") as empty texts. fromJson still
// reads whatever an earlier run left there, so that the caller can move it.
namespace ProfileModel {

// Reads the given object itself (a stored profile is no response envelope). The
// "user" object is required; throws FormatError when it is missing, null or not an
// object, and on any value of the wrong type.
Profile fromJson(const QJsonObject &json);
// Every key in the stored order, with "accessToken", "localPassword" and the user's
// "token" empty whatever the profile holds.
OrderedJsonObject toJson(const Profile &profile);

} // namespace ProfileModel
