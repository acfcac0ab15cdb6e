#pragma once

// The headless game server program: reads the configuration file, starts the server in an
// internet mode and runs until SIGINT or SIGTERM. Options: --mode noauth|auth|lan,
// --port N and --websocket-port N (0 lets the system choose), --no-websocket.
// Prints "Listening on TCP port N" (and the websocket port) once the listeners are up.
int RunServerProgram(int argc, char **argv);
