// zorvad-sim: the controller simulator on a pty or a serial device.
int main() { return 0; }
