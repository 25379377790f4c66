// vestran-setup: the interactive editor of the tool's settings files.
int main() { return 0; }
