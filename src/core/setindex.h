#pragma once

// Indexes that map a key to the set of things filed under it, and drop a key once its set is
// empty, so that an index never holds more keys than it has entries.
template <class Index, class Key, class Value>
void EraseFromIndex(Index &index, const Key &key, const Value &value)
{
    const auto it = index.find(key);
    if (it == index.end())
        return;
    it->second.erase(value);
    if (it->second.empty())
        index.erase(it);
}
