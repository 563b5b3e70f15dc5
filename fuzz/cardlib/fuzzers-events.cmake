# Partition table parser (MBR and GPT) of system command 0/8.
qvk_add_fuzzer(partition_fuzzer SOURCES partition_fuzzer.cpp LIBS qvk_cardlib)
