# Parsers of the command handlers: SES Configuration pages and configuration records.
qvk_add_fuzzer(ses_config_fuzzer SOURCES ses_config_fuzzer.cpp LIBS qvk_cardlib)
qvk_add_fuzzer(config_record_fuzzer SOURCES config_record_fuzzer.cpp LIBS qvk_cardlib)
