/*
 * Parses the command line, then runs the game or returns the parser's exit code.
 */
#include "app/Options.h"
#include "app/Runner.h"

int main(int argc, char** argv)
{
    ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) return parsed.exitCode;
    return RunGame(*parsed.options);
}
