// Entry point of the layer checks: linking a library whole against the
// layers below it is the check; the program itself does nothing.
int main() { return 0; }
