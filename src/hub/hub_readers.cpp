/*
 * Defines one constant schema per hub record, giving each JSON key, the struct member it fills and
 * whether it is required, and every public reader passes a body and one schema to the JSON layer.
 * Object bodies go through read_json_record and list bodies through read_json_record_list. Each
 * table keeps its struct's declared order, and the record reader takes array-form values by their
 * position in the table, so reordering a table changes which array element fills which member.
 */
#include "hub/hub_readers.h"

namespace kw {
namespace {

// Only fields marked this way are checked when a record ends; any other key may be absent.
constexpr auto kRequired = JsonPresence::Required;

constexpr JsonField kPairingFields[] = {
    json_field<&Pairing::name>("name", kRequired),
    json_field<&Pairing::platform>("platform", kRequired),
    json_field<&Pairing::pairCode>("pairCode", kRequired),
    json_field<&Pairing::pairUrl>("pairUrl", kRequired),
    json_field<&Pairing::downloadDir>("downloadDir"),
};
// This name appears in fault messages, as in "missing field `pairCode` in struct Pairing".
constexpr auto kPairing = json_record<Pairing>("struct Pairing", kPairingFields);

// Shared by the sessions' nested "files" lists and by read_file_meta_list, so both accept the same
// FileMeta shapes.
constexpr JsonField kFileMetaFields[] = {
    json_field<&FileMeta::name>("name"),
    json_field<&FileMeta::size>("size"),
    json_field<&FileMeta::path>("path"),
};
constexpr auto kFileMeta = json_record<FileMeta>("struct FileMeta", kFileMetaFields);

constexpr JsonField kSessionFields[] = {
    json_field<&Session::sessionId>("sessionId", kRequired),
    json_field<&Session::sender>("sender", kRequired),
    json_list_field<&Session::files>("files", kFileMeta),
    json_field<&Session::totalSize>("totalSize"),
};
constexpr auto kSession = json_record<Session>("struct Session", kSessionFields);

// All three keys are required: one device lacking any of them refuses the whole list body.
constexpr JsonField kTrustedFields[] = {
    json_field<&Trusted::id>("id", kRequired),
    json_field<&Trusted::name>("name", kRequired),
    json_field<&Trusted::platform>("platform", kRequired),
};
constexpr auto kTrusted = json_record<Trusted>("struct Trusted", kTrustedFields);

constexpr JsonField kNotificationFields[] = {
    json_field<&NotificationView::app>("app"),
    json_field<&NotificationView::title>("title"),
    json_field<&NotificationView::text>("text"),
};
constexpr auto kNotification =
    json_record<NotificationView>("struct NotificationView", kNotificationFields);

constexpr JsonField kClipboardFields[] = {
    json_field<&ClipboardEntry::text>("text"),
    json_field<&ClipboardEntry::source>("source"),
    json_field<&ClipboardEntry::updatedAt>("updatedAt"),
};
constexpr auto kClipboard = json_record<ClipboardEntry>("struct ClipboardEntry", kClipboardFields);

constexpr JsonField kFileEntryFields[] = {
    json_field<&FileEntry::path>("path"),
    json_field<&FileEntry::size>("size"),
};
constexpr auto kFileEntry = json_record<FileEntry>("struct FileEntry", kFileEntryFields);

}  // namespace

// A refused pairing body is what fetch_hub_snapshot reports as an unreachable hub.
ReadResult<Pairing> read_pairing(std::string_view body) { return read_json_record(body, kPairing); }

ReadResult<std::vector<Session>> read_session_list(std::string_view body) {
  return read_json_record_list(body, kSession);
}

ReadResult<std::vector<Trusted>> read_trusted_list(std::string_view body) {
  return read_json_record_list(body, kTrusted);
}

ReadResult<std::vector<NotificationView>> read_notification_list(std::string_view body) {
  return read_json_record_list(body, kNotification);
}

ReadResult<ClipboardEntry> read_clipboard_entry(std::string_view body) {
  return read_json_record(body, kClipboard);
}

ReadResult<std::vector<FileEntry>> read_file_entry_list(std::string_view body) {
  return read_json_record_list(body, kFileEntry);
}

ReadResult<std::vector<FileMeta>> read_file_meta_list(std::string_view value) {
  return read_json_record_list(value, kFileMeta);
}

}  // namespace kw
