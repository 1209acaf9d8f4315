// The program that compiles the test programs' shared precompiled header (as an executable,
// so that it is made with the same code model as theirs). It is never run.
int main() { return 0; }
