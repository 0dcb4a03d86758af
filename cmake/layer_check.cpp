// Linked with one layer's objects whole and the layers it names, nothing else: a call from that
// layer into a layer it does not name has no definition here, and the link fails.
int main() { return 0; }
