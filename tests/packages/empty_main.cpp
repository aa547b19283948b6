// A program that does nothing, linked in ways that break the rules the executable checks enforce.
int main() { return 0; }
