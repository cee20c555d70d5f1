#pragma once

#include <functional>

// The end of the user's session (SIGTERM, SIGHUP on Linux) closes the program the regular way, so the user is
// logged out and the settings database is closed. The handler is taken over from whatever library installed one
// before (the embedded database engine installs its own, which would keep the program running).
void BeiSitzungsende(std::function<void()> beenden);
