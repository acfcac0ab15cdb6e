/*
 * Hands the command line to RunServerProgram and returns its exit code.
 */
#include "net/server/serverprogram.h"

int main(int argc, char **argv)
{
    return RunServerProgram(argc, argv);
}
