// Prints search speed on fixed positions: moves, nodes and nodes per second.
// Figures only; nothing here is asserted.
int main() { return 0; }
