// pbrain-mavik: a gomoku engine driven by a tournament manager through
// standard input and output. The command line is ignored.
#include "protocol/engine_thread.h"

int main() { return mavik::run_standard_engine("pbrain-mavik"); }
