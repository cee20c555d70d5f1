#pragma once

#include <gmime/gmime.h>

// GMime (with GObject) is loaded with the first mail read or built, not with the program: it brings GnuTLS,
// GPGME, GIO and more libraries along, whose loading would otherwise lengthen every start. The functions the mail
// code uses, GMime's type checks included; gmimeumleitung.h sends their calls here.
#define ABLAVO_GMIME_FUNKTIONEN(X) \
    X(g_mime_content_type_get_mime_type) \
    X(g_mime_content_type_set_parameter) \
    X(g_mime_data_wrapper_get_stream) \
    X(g_mime_data_wrapper_new_with_stream) \
    X(g_mime_data_wrapper_write_to_stream) \
    X(g_mime_format_options_free) \
    X(g_mime_format_options_new) \
    X(g_mime_format_options_set_newline_format) \
    X(g_mime_format_options_set_param_encoding_method) \
    X(g_mime_header_get_name) \
    X(g_mime_header_get_offset) \
    X(g_mime_header_get_raw_value) \
    X(g_mime_header_get_value) \
    X(g_mime_header_list_get_count) \
    X(g_mime_header_list_get_header_at) \
    X(g_mime_init) \
    X(g_mime_message_add_mailbox) \
    X(g_mime_message_get_addresses) \
    X(g_mime_message_get_date) \
    X(g_mime_message_get_mime_part) \
    X(g_mime_message_new) \
    X(g_mime_message_part_get_message) \
    X(g_mime_message_part_get_type) \
    X(g_mime_message_set_date) \
    X(g_mime_message_set_message_id) \
    X(g_mime_message_set_mime_part) \
    X(g_mime_message_set_subject) \
    X(g_mime_multipart_add) \
    X(g_mime_multipart_get_count) \
    X(g_mime_multipart_get_part) \
    X(g_mime_multipart_get_type) \
    X(g_mime_multipart_new_with_subtype) \
    X(g_mime_object_get_content_type) \
    X(g_mime_object_get_header_list) \
    X(g_mime_object_get_type) \
    X(g_mime_object_set_content_disposition_parameter) \
    X(g_mime_object_set_content_type_parameter) \
    X(g_mime_object_set_disposition) \
    X(g_mime_object_set_header) \
    X(g_mime_object_write_to_stream) \
    X(g_mime_parser_construct_message) \
    X(g_mime_parser_get_headers_end) \
    X(g_mime_parser_new_with_stream) \
    X(g_mime_part_get_content) \
    X(g_mime_part_get_type) \
    X(g_mime_part_new_with_type) \
    X(g_mime_part_set_content) \
    X(g_mime_part_set_content_encoding) \
    X(g_mime_part_set_filename) \
    X(g_mime_stream_flush) \
    X(g_mime_stream_fs_get_type) \
    X(g_mime_stream_fs_new) \
    X(g_mime_stream_fs_open) \
    X(g_mime_stream_fs_set_owner) \
    X(g_mime_stream_length) \
    X(g_mime_stream_mem_get_byte_array) \
    X(g_mime_stream_mem_get_type) \
    X(g_mime_stream_mem_new) \
    X(g_mime_stream_mem_new_with_buffer) \
    X(g_mime_stream_pipe_new) \
    X(g_mime_stream_read) \
    X(g_mime_stream_reset) \
    X(g_mime_stream_substream) \
    X(g_mime_stream_write_to_stream) \
    X(internet_address_group_get_members) \
    X(internet_address_group_get_type) \
    X(internet_address_list_append) \
    X(internet_address_list_get_address) \
    X(internet_address_list_length) \
    X(internet_address_list_parse) \
    X(internet_address_mailbox_get_idn_addr) \
    X(internet_address_mailbox_get_type) \
    X(g_object_ref) \
    X(g_object_unref) \
    X(g_type_check_instance_cast) \
    X(g_type_check_instance_is_a)

namespace gmimebibliothek {

struct Funktionen
{
#define ABLAVO_GMIME_FELD(name) decltype(&::name) name;
    ABLAVO_GMIME_FUNKTIONEN(ABLAVO_GMIME_FELD)
#undef ABLAVO_GMIME_FELD
};

// Loaded on the first call and kept; thread-safe. Throws programmmodul::ModulFehler when GMime is missing.
const Funktionen& gmime();

} // namespace gmimebibliothek
