// The one exception class of qbpublish: a refusal or a failure that the user
// must see as "qbpublish: <message>".
#pragma once

#include "base/Exception.h"

QB_DECLARE_EXCEPTION(EPublishError, Exception)
