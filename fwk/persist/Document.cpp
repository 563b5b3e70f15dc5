// Document layer over the XML library.

#include "fwk/persist/Document.h"

#include "env/FunctionLogger.h"
#include "env/QelaException.h"
#include "env/Trace.h"
#include "fwk/persist/FileSystem.h"

#include <cerrno>
#include <fstream>
#include <memory>

namespace fwk::persist {

namespace {

// Context of the exception that replaces whatever a wrapped operation raised.
constexpr char UNKNOWN_EXCEPTION[] = "Unknown exception";

// The XML library returns null for an attribute, name or text that is not there, and building a
// std::string from null is undefined. Callers therefore cannot tell a missing value from an empty
// one.
std::string orEmpty(XMLCSTR s) { return s ? std::string(s) : std::string(); }

}  // namespace

// ---- DocumentFragmentIterator ------------------------------------------------------------------

DocumentFragmentIterator::DocumentFragmentIterator(XMLNode parent, int index)
    : m_Index(index), m_Current(parent.getChildNode(index)), m_Parent(parent) {}

DocumentFragmentIterator::~DocumentFragmentIterator() {}

bool DocumentFragmentIterator::hasNext() {
    env::FunctionLogger fl("DocumentFragmentIterator::hasNext");
    int count = m_Parent.nChildNode();
    env::Trace::traceInfoFormat("%d - %d", m_Index, count);
    // "Below the count" rather than "not equal": an iterator started past the end (or whose
    // element lost children) must end instead of handing out empty fragments for ever.
    return m_Index < count;
}

// Hands out the child fetched beforehand and fetches the next one. With two children the
// constructor holds child 0; the first call returns it and fetches child 1, the second returns
// child 1 and moves m_Index to 2, and the third returns null. The caller owns each fragment
// returned.
DocumentFragment* DocumentFragmentIterator::nextFragment() {
    if (!hasNext())
        return nullptr;
    ++m_Index;
    DocumentFragment* fragment = new DocumentFragment(m_Current);
    m_Current = m_Parent.getChildNode(m_Index);
    return fragment;
}

// ---- DocumentFragment --------------------------------------------------------------------------

DocumentFragment::DocumentFragment(XMLNode element) : m_Element(element) {
    env::FunctionLogger fl("DocumentFragment::DocumentFragment");
    // Read once, here: a fragment around a fresh top node gets the library's empty node as its
    // parent.
    m_Parent = element.getParentNode();
}

DocumentFragment::~DocumentFragment() {
    env::FunctionLogger fl("DocumentFragment::~DocumentFragment");
}

DocumentFragmentIterator DocumentFragment::getIterator() {
    env::FunctionLogger fl("DocumentFragment::getIterator");
    return DocumentFragmentIterator(m_Element, 0);
}

// The new element is free-standing, not a child of this one, until it is passed to appendFragment.
// The caller owns the returned fragment up to then.
DocumentFragment* DocumentFragment::createFragment(std::string name) {
    env::FunctionLogger fl("DocumentFragment::createFragment");
    return new DocumentFragment(XMLNode::createXMLTopNode(name.c_str()));
}

// Takes the fragment over on success, so it must come from new and must not be used afterwards.
// When the null check or addChild throws, the delete is not reached and the caller still owns it.
void DocumentFragment::appendFragment(DocumentFragment* fragment) {
    env::FunctionLogger fl("DocumentFragment::appendFragment");
    try {
        QVK_VERIFY(fragment != nullptr, fl.name(), "fragment is NULL");
        m_Element.addChild(fragment->getElement(), -1);
        // Frees the wrapper only: the element is a counted handle that the tree now shares.
        delete fragment;
    } catch (...) {
        // The null check's own exception lands here too, so the caller sees the general context
        // and not "fragment is NULL".
        throw QVK_EXCEPTION(UNKNOWN_EXCEPTION, 1, "");
    }
}

// The type is an ordinary attribute stored under TYPE_LABEL, so an element without one yields an
// empty string.
std::string DocumentFragment::getType() { return getAttribute(TYPE_LABEL); }

void DocumentFragment::setType(std::string type) {
    env::FunctionLogger fl("DocumentFragment::setType");
    m_Element.addAttribute(TYPE_LABEL, type.c_str());
}

std::string DocumentFragment::getName() {
    env::FunctionLogger fl("DocumentFragment::getName");
    return orEmpty(m_Element.getName());
}

std::string DocumentFragment::getAttribute(std::string name) {
    env::FunctionLogger fl("DocumentFragment::getAttribute");
    env::Trace::traceDebugFormat("getting Attr : %s ", name.c_str());
    try {
        // With a null position pointer the library searches from the first attribute and reports
        // no position back.
        return orEmpty(m_Element.getAttribute(name.c_str(), static_cast<int*>(nullptr)));
    } catch (...) {
        throw QVK_EXCEPTION(UNKNOWN_EXCEPTION, 1, "");
    }
}

void DocumentFragment::addAttribute(std::string name, std::string value) {
    env::FunctionLogger fl("DocumentFragment::addAttribute");
    m_Element.addAttribute(name.c_str(), value.c_str());
}

std::string DocumentFragment::getData() {
    env::FunctionLogger fl("DocumentFragment::getData");
    try {
        // Only the first piece of text is read: for an element holding x, a child element and then
        // y, the result is x.
        return orEmpty(m_Element.getText(0));
    } catch (...) {
        throw QVK_EXCEPTION(UNKNOWN_EXCEPTION, 1, "");
    }
}

void DocumentFragment::addData(std::string data) {
    env::FunctionLogger fl("DocumentFragment::addData");
    // Position -1 puts the text after the existing content. Text added by a second call is a piece
    // of its own, which getData does not return.
    m_Element.addText(data.c_str(), -1);
}

// ---- Document ----------------------------------------------------------------------------------

Document::Document(std::string fileName, bool create)
    : m_FileName(fileName), m_Root(), m_Encoding(XMLNode::CHAR_ENCODING_UTF8) {
    env::FunctionLogger fl("Document::Document");
    try {
        // A created document starts from a bare root and touches no file before close or clear;
        // any file already there is not read.
        if (create)
            m_Root = XMLNode::createXMLTopNode(DOCUMENT_ROOT, 0);
        else
            loadDocument();
    } catch (...) {
        throw QVK_EXCEPTION(UNKNOWN_EXCEPTION, 1, "");
    }
}

Document::~Document() { env::FunctionLogger fl("Document::~Document"); }

void Document::loadDocument() {
    env::FunctionLogger fl("Document::loadDocument");
    // Only a regular file by that name is read: a link or a FIFO in its place is not.
    std::string content;
    // A file that cannot be read raises nothing: m_Root stays the empty node, so the iterator
    // finds no children and close writes nothing.
    if (readRegularFile(m_FileName, content) != FileRead::READ)
        return;
    loadContent(content);
}

void Document::loadContent(std::string const& content) {
    env::FunctionLogger fl("Document::loadContent");
    XMLNode::XMLCharEncoding encoding = XMLNode::CHAR_ENCODING_UTF8;
    XMLResults results;
    m_Root = XMLNode::openBytesHelper(m_FileName.c_str(), content.data(), content.size(), DOCUMENT_ROOT, &encoding,
                                      &results);
    // Kept so that close writes the document in the encoding the parse settled on.
    m_Encoding = encoding;
    // A parse error does not throw; it is only recorded here.
    m_ParseResult = results.error;
}

DocumentFragmentIterator Document::getIterator() {
    env::FunctionLogger fl("Document::Far::getIterator");
    return DocumentFragmentIterator(m_Root, 0);
}

DocumentFragment* Document::createFragment(std::string name) {
    return new DocumentFragment(XMLNode::createXMLTopNode(name.c_str()));
}

// Same ownership rule as DocumentFragment::appendFragment. The change stays in memory until close
// writes the whole tree.
void Document::appendFragment(DocumentFragment* fragment) {
    env::FunctionLogger fl("Document::appendFragment");
    try {
        QVK_VERIFY(fragment != nullptr, fl.name(), "fragment is NULL");
        m_Root.addChild(fragment->getElement(), -1);
        delete fragment;
    } catch (...) {
        throw QVK_EXCEPTION(UNKNOWN_EXCEPTION, 1, "");
    }
}

bool Document::close(FileCreation creation) {
    env::FunctionLogger fl("Document::close");
    // Without a root there is nothing to save, and returning early keeps a file that could not be
    // loaded from being overwritten with an empty document.
    if (m_Root.isEmpty())
        return true;
    int length = 0;
    // The library allocates the text, so its own freeXMLString must release it; the deleter does
    // so on every return.
    std::unique_ptr<char, void (*)(XMLSTR)> text(
        m_Root.createXMLFileString(nullptr, 1, &length, m_Encoding), freeXMLString);
    // Stands for the case where no text was built: the && then skips the write, which would
    // otherwise name its own failed step, and ENOMEM is reported in place of errno.
    char const* failedStep = "build the text";
    if (text && writeFileDurably(m_FileName, text.get(), static_cast<std::size_t>(length),
                                 &failedStep, creation))
        return true;
    // The caller reports the failure (a repository fold, once for as long as writes fail); the
    // step's errno is kept for it.
    int const error = text ? errno : ENOMEM;
    env::Trace::traceDebugFormat("%s: writing '%s' failed: cannot %s", fl.name(),
                                 m_FileName.c_str(), failedStep);
    // Set again after the trace call, which may itself have changed errno.
    errno = error;
    return false;
}

std::string Document::getName() {
    env::FunctionLogger fl("Document::getName");
    return m_FileName;
}

// Empties the tree and the file together, without waiting for close.
void Document::clear() {
    env::FunctionLogger fl("Document::clear");
    m_Root.deleteNodeContent();
    // Opening with trunc is what cuts the file to zero length; nothing is written to the stream.
    std::ofstream out(m_FileName.c_str(), std::ios::out | std::ios::trunc);
    out.close();
}

}  // namespace fwk::persist
