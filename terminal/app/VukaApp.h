#pragma once

// The terminal's start-up: the update check, the profile, the main frame, the first
// login, then the event loop until the frame closes. Returns the exit code.
int RunVukaApp(int argc, char* argv[]);
