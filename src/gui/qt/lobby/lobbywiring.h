#pragma once

class gameLobbyDialogImpl;
class startWindowImpl;

// Routes the start window's network reports to the lobby window for the program's life:
// the game list, the own game, the lobby players, invitations and the lobby chat. The
// connections are automatic, so reports emitted on the client thread arrive queued.
void connectLobbyToStartWindow(startWindowImpl *startWindow, gameLobbyDialogImpl *lobby);
