// Linked with one library, all of it: every reference the library makes must resolve through
// what it links itself, never through the shell or another library the host happens to hold.
int main() { return 0; }
