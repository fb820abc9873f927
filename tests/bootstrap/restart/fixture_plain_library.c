/* A library whose functions carry no version. The newer build adds one. */
int velmora_plain_value(void) {
    return 7;
}
#ifdef VELMORA_PLAIN_NEWER
int velmora_plain_newer(void) {
    return 8;
}
#endif
