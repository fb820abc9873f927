/* A program built against the newer build of libvelmora-plain.so.1: it
 * calls the function only that build has. */
int velmora_plain_value(void);
int velmora_plain_newer(void);

int main(void) {
    return velmora_plain_value() + velmora_plain_newer() == 15 ? 0 : 1;
}
