#ifndef FWK_PERSIST_DOCUMENT_H
#define FWK_PERSIST_DOCUMENT_H

// The document layer through which the repository file is written and read: a Document is one
// XML file with a root element "RootElement"; a DocumentFragment wraps one element (of a document
// or free-standing); a DocumentFragmentIterator walks the child elements of an element.
//
// Saving: Document(name, true), per object createFragment / fill / appendFragment, then close().
// Loading: Document(name, false), getIterator(), nextFragment() while hasNext(), delete each
// fragment, then clear().
//
// The text close() writes (byte-order mark and declaration line, one element per line indented
// by tabs, an element whose only content is one text on one line, escaping of & < > " ' and of
// bytes that are no character) is the persisted repository.xml format: do not change it.
//
// Encoding: each document keeps the character encoding of its own file (UTF-8 for a new document,
// the guessed encoding for a loaded one); loading never changes how other documents are written.
// close() writes in that encoding, and a file declared "utf-8" holds only UTF-8.
//
// Threads: none of the classes is safe for concurrent use; a document and its fragments belong to
// one thread at a time. Separate documents may be used on separate threads.
//
// Errors: only the operations documented as throwing do so, and only env::QelaException.

#include "fwk/persist/FileSystem.h"
#include "fwk/persist/xmlParser.h"

#include <string>

namespace fwk::persist {

// Name of the root element, and the top tag requested when loading.
inline constexpr char DOCUMENT_ROOT[] = "RootElement";
// Attribute that carries a fragment's type.
inline constexpr char TYPE_LABEL[] = "ElementType";

class DocumentFragment;

// Walks the child elements of one element, by index. Holds counted handles: the walked element
// stays alive while the iterator exists. Copyable value.
class DocumentFragmentIterator {
public:
    // current becomes the parent's child at `index` (the empty node when there is none).
    DocumentFragmentIterator(XMLNode parent, int index);
    ~DocumentFragmentIterator();

    // Traces "%d - %d" (index, current child count) at INFO and tells whether a child is left.
    // The count is read afresh at every call, so children appended meanwhile are visited.
    bool hasNext();
    // A new fragment (owned by the caller) around the current child, then advances; none when
    // hasNext() is false.
    DocumentFragment* nextFragment();

private:
    int m_Index;
    XMLNode m_Current;
    XMLNode m_Parent;
};

// Wrapper around one element. Created on the heap by createFragment / nextFragment and owned by
// the caller, who deletes it or hands it to appendFragment. Deleting a fragment never removes its
// element from a tree; a free-standing element disappears with its last handle.
class DocumentFragment {
public:
    // Keeps a handle to the element and one to its current parent (kept alive, otherwise unused).
    explicit DocumentFragment(XMLNode element);
    ~DocumentFragment();
    DocumentFragment(const DocumentFragment&) = delete;
    DocumentFragment& operator=(const DocumentFragment&) = delete;

    XMLNode getElement() const { return m_Element; }
    DocumentFragmentIterator getIterator();
    // A new free-standing element with that name (not attached here); owned by the caller.
    DocumentFragment* createFragment(std::string name);
    // Attaches the fragment's element as this element's last child and deletes the fragment.
    // Throws env::QelaException (code 1, context "Unknown exception") on any failure.
    void appendFragment(DocumentFragment* fragment);

    // Value of the first "ElementType" attribute ("" when absent).
    std::string getType();
    // Adds an "ElementType" attribute (a second call adds a second one).
    void setType(std::string type);
    // The element's name ("" for an unnamed element).
    std::string getName();
    // Value of the first attribute of that name, ignoring case; "" when absent or without value.
    // Throws env::QelaException (code 1, "Unknown exception") when the lookup fails.
    std::string getAttribute(std::string name);
    // Appends an attribute; existing ones of that name are kept.
    void addAttribute(std::string name, std::string value);
    // The element's first text, "" when it has none. Throws like getAttribute.
    std::string getData();
    // Appends a text to the element's content.
    void addData(std::string data);

private:
    XMLNode m_Element;
    XMLNode m_Parent;
};

// One XML file and its tree. Not copyable.
class Document {
public:
    // create: a new root "RootElement", file untouched; otherwise the file is loaded.
    // Throws env::QelaException (code 1, context "Unknown exception") when creating or loading
    // raises anything; a missing or unparsable file is not an error (the root is empty).
    Document(std::string fileName, bool create);
    // Releases the tree; does not write.
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Parses the file (top tag "RootElement") when it is a regular file that can be read (a link
    // or a FIFO in its place is never opened, FileSystem.h); else the root stays.
    void loadDocument();
    // Parses `content`, the bytes of this document's file that the caller read, as loadDocument
    // parses the file (in the encoding guessed from them); the file itself is not opened.
    void loadContent(std::string const& content);
    // What the last parse of this document's text found: XML_ERROR_NONE when it read the text
    // whole, or when nothing was parsed (a new document, a file that was not read); otherwise the
    // parser's error or warning. After a warning (an end tag missing, the text ending inside an
    // element) the root holds what the parser read up to the fault, which is not the whole file.
    XMLError parseResult() const { return m_ParseResult; }
    DocumentFragmentIterator getIterator();
    // A new free-standing element with that name, not yet in the document; owned by the caller.
    DocumentFragment* createFragment(std::string name);
    // Attaches the fragment's element as the root's last child and deletes the fragment.
    // Throws env::QelaException (code 1, "Unknown exception") on any failure.
    void appendFragment(DocumentFragment* fragment);
    // Writes the tree to the file (formatted, with the declaration line) and flushes it to the
    // disk, through the file-system seam (fwk/persist/FileSystem.h); a file already there is
    // written over, or, with FileCreation::NEW_ONLY, left as it is and the write fails. True when
    // the whole text reached the disk; false, traced at DEBUG (the caller reports it) with errno
    // telling why, when a step failed: the file may then hold part of the text or nothing. A
    // document without a root writes nothing and answers true.
    bool close(FileCreation creation = FileCreation::REPLACE);
    std::string getName();
    // Empties the root (left unnamed and empty) and truncates the file to length 0.
    void clear();

    // The encoding this document's file was read in, and in which close() writes.
    XMLNode::XMLCharEncoding getEncoding() const { return m_Encoding; }

private:
    std::string m_FileName;
    XMLNode m_Root;
    XMLNode::XMLCharEncoding m_Encoding;
    XMLError m_ParseResult = XML_ERROR_NONE;
};

}  // namespace fwk::persist

#endif  // FWK_PERSIST_DOCUMENT_H
