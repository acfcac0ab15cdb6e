#ifndef CHATTYPE_H
#define CHATTYPE_H

// The window a chat view sits in; it decides where sent lines go and how received lines look.
enum ChatType {
    lobbyChat = 0,       // internet lobby
    networkGameChat = 1, // waiting room of a network game
    ingameChat = 2       // game table
};

#endif
