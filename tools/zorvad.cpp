// ZORVAD on the host machine: terminal, serial devices or the built-in simulator.
int main() { return 0; }
