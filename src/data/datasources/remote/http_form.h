#pragma once

#include "data/core/ordered_json.h"

#include <QByteArray>

// The map as application/x-www-form-urlencoded text, in the map's order; each value
// in the text form the signature uses (Signature::valueText).
QByteArray formEncode(const OrderedJsonObject &body);
